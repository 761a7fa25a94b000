// The emulator's rules: arbitration, buttons, plugging, faults, taps, drops.
#include "tools/lcd-emulator/core/EmulatorCore.h"

#include <gtest/gtest.h>

#include "tests/tools/TestApplet.h"

namespace {

using namespace std::chrono_literals;

// Drives an EmulatorCore by direct calls and checks its result codes, its State and ShownImage,
// and the changes it reports to an observer. Each core is local to one test or helper call, so
// nothing carries over between tests. A TestApplet joins the core it is given and holds the id and
// device that later calls pass back; it is declared after the core and so destroyed before it. Tap
// times are passed in as arguments, which lets the tests cover hold times without sleeping.
class Recorder : public EmulatorObserver {
 public:
  void OnEmulatorChanged(EmulatorChange change) override { changes.push_back(change); }
  std::vector<EmulatorChange> changes;
};

TEST(EmulatorCore, HighestPriorityIsShown) {
  EmulatorCore core;
  TestApplet a(core, "a");
  TestApplet b(core, "b");
  // Two applets are connected but neither has sent an image, so nothing is shown and the display
  // reads as blank.
  EXPECT_EQ(-1, core.State().shown);
  EXPECT_EQ(0, core.ShownImage().pixels[0]);
  a.Send(128, 1);
  EXPECT_EQ(a.id, core.State().shown);
  b.Send(200, 2);
  EXPECT_EQ(b.id, core.State().shown);
  EXPECT_EQ(2, core.ShownImage().pixels[0]);
  // The priority is that of the applet's latest image: a rises from 128 to 255 and overtakes b at
  // 200.
  a.Send(255, 3);
  EXPECT_EQ(a.id, core.State().shown);
  a.Send(0);  // priority 0: nothing to show
  // The core kept b's image while a covered it, so b comes back without sending again.
  EXPECT_EQ(b.id, core.State().shown);
}

TEST(EmulatorCore, AnAppletAloneThatSendsPriorityZeroLeavesTheLcdBlank) {
  EmulatorCore core;
  TestApplet a(core, "a");
  ASSERT_EQ(kLcdSuccess, a.Send(128, 255));
  ASSERT_EQ(255, core.ShownImage().pixels[0]);
  // This image carries 255 too, so a blank display can only come from the priority, not from the
  // picture.
  ASSERT_EQ(kLcdSuccess, a.Send(0, 255));
  EXPECT_EQ(-1, core.State().shown);
  const DeviceBitmap shown = core.ShownImage();
  EXPECT_EQ(kDeviceBitmapFormat, shown.format);
  for (uint8_t pixel : shown.pixels) ASSERT_EQ(0, pixel) << "not the last image";
}

TEST(EmulatorCore, AmongEqualsLatestForegroundElseFirstToConnect) {
  EmulatorCore core;
  TestApplet a(core, "a");
  TestApplet b(core, "b");
  TestApplet c(core, "c");
  a.Send(128);
  b.Send(128);
  c.Send(128);
  // All three stand at 128 and none has asked for the foreground, so connection order decides.
  EXPECT_EQ(a.id, core.State().shown);
  EXPECT_EQ(kLcdSuccess, core.SetAsForeground(c.id, c.device, 1));
  EXPECT_EQ(c.id, core.State().shown);
  EXPECT_EQ(kLcdSuccess, core.SetAsForeground(b.id, b.device, 1));
  EXPECT_EQ(b.id, core.State().shown);
  // b withdraws its request and the display falls back to c, whose earlier request still stands,
  // not to a, the first to connect.
  EXPECT_EQ(kLcdSuccess, core.SetAsForeground(b.id, b.device, 0));
  EXPECT_EQ(c.id, core.State().shown);
  core.CycleEqualApplets();  // after c comes a (wrapping round)
  EXPECT_EQ(a.id, core.State().shown);
  // b takes its turn although it gave up the foreground: cycling goes by connection order among
  // equals.
  core.CycleEqualApplets();
  EXPECT_EQ(b.id, core.State().shown);
  // Cycling stays among the top priority.
  TestApplet low(core, "low");
  low.Send(1);
  // Four steps are one more than the three applets at 128, so the wrap past the last of them is
  // covered too.
  for (int i = 0; i < 4; ++i) {
    core.CycleEqualApplets();
    EXPECT_NE(low.id, core.State().shown);
  }
}

TEST(EmulatorCore, ButtonsGoOnlyToTheAppletOnDisplay) {
  EmulatorCore core;
  TestApplet a(core, "a");
  TestApplet b(core, "b");
  a.Send(100);
  b.Send(200);
  core.PressButton(1);
  core.PressButton(3);
  // Held buttons are combined as bits in one mask; releasing button 3 below clears its bit and
  // leaves that of button 1.
  EXPECT_EQ(kSoftButton1 | kSoftButton3, b.Buttons());
  EXPECT_EQ(0u, a.Buttons());
  core.ReleaseButton(3);
  EXPECT_EQ(kSoftButton1, b.Buttons());
  core.PressButton(4);  // no such button
  core.PressButton(-1);
  EXPECT_EQ(kSoftButton1, b.Buttons());
}

TEST(EmulatorCore, UnplugAndPlug) {
  EmulatorCore core;
  TestApplet a(core, "a");
  a.Send(128);
  core.Unplug();
  EXPECT_EQ(-1, core.State().shown);
  LcdDeviceDescription description{};
  // Without a device even index 0 is past the end of the list. The applet itself stays connected,
  // which is why the calls below answer "device not connected" and not "broken connection".
  EXPECT_EQ(kLcdNoMoreItems, core.Enumerate(a.id, 0, description));
  EXPECT_EQ(kLcdDeviceNotConnected, a.Send(128));
  uint32_t buttons = 0;
  EXPECT_EQ(kLcdDeviceNotConnected, core.ReadSoftButtons(a.id, a.device, buttons));
  int32_t device = -1;
  EXPECT_EQ(kLcdDeviceNotConnected, core.Open(a.id, 0, device));
  core.Plug();
  // The old device stays gone; it closes, and a new one opens.
  EXPECT_EQ(kLcdDeviceNotConnected, a.Send(128));
  // A handle that can no longer be drawn to must still be accepted by Close, so that an applet can
  // clean up after an unplug.
  EXPECT_EQ(kLcdSuccess, core.Close(a.id, a.device));
  EXPECT_EQ(kLcdSuccess, core.Enumerate(a.id, 0, description));
  EXPECT_EQ(160u, description.width);
  EXPECT_EQ(43u, description.height);
  // Open stores the new handle in a.device, which the following Send then uses.
  ASSERT_EQ(kLcdSuccess, core.Open(a.id, 0, a.device));
  EXPECT_EQ(kLcdSuccess, a.Send(128));
  EXPECT_EQ(a.id, core.State().shown);
}

TEST(EmulatorCore, BadArgumentsAndForeignHandles) {
  EmulatorCore core;
  TestApplet a(core, "a");
  TestApplet b(core, "b");
  DeviceBitmap wrongFormat = TestImage(0);
  // Only the format field differs from a good image, so the refusal depends on it alone.
  wrongFormat.format = 2;
  EXPECT_EQ(kLcdInvalidParameter, core.UpdateBitmap(a.id, a.device, wrongFormat, 128));
  // b.device is open and valid, but belongs to b: a handle counts only together with the applet
  // that opened it.
  EXPECT_EQ(kLcdInvalidHandle, core.UpdateBitmap(a.id, b.device, TestImage(0), 128));
  EXPECT_EQ(kLcdInvalidHandle, core.Close(a.id, b.device));
  LcdDeviceDescription description{};
  EXPECT_EQ(kLcdNoMoreItems, core.Enumerate(a.id, 1, description));
  int32_t device = -1;
  EXPECT_EQ(kLcdNoMoreItems, core.Open(a.id, 1, device));
  // The TestApplet already holds one device, so the loop starts at 1 and fills the remaining
  // places; the next Open is one too many.
  for (int i = 1; i < EmulatorCore::kMaxDevicesPerApplet; ++i)
    EXPECT_EQ(kLcdSuccess, core.Open(a.id, 0, device));
  EXPECT_EQ(kLcdTooManyHandles, core.Open(a.id, 0, device));
  EXPECT_EQ(kLcdBrokenConnection, core.UpdateBitmap(999, 1, TestImage(0), 128));
}

TEST(EmulatorCore, InjectedFaultsAnswerTheNextCalls) {
  EmulatorCore core;
  TestApplet a(core, "a");
  // Both faults wait at the same time. The first two sends use up the one for UpdateBitmap, the
  // third meets the one for any call, and the fourth succeeds.
  core.InjectFault(ServiceCall::kUpdateBitmap, kLcdDeviceNotConnected, 2);
  core.InjectFault(std::nullopt, kLcdTimeout, 1);
  EXPECT_EQ(kLcdDeviceNotConnected, a.Send(128));
  EXPECT_EQ(kLcdDeviceNotConnected, a.Send(128));
  EXPECT_EQ(kLcdTimeout, a.Send(128));  // the fault for any call
  EXPECT_EQ(kLcdSuccess, a.Send(128));
  core.InjectFault(ServiceCall::kConnect, kLcdRevisionMismatch, 1);
  int32_t id = -1;
  EXPECT_EQ(kLcdRevisionMismatch, core.Connect("b", nullptr, id));
  EXPECT_EQ(kLcdSuccess, core.Connect("b", nullptr, id));
  const EmulatorState state = core.State();
  // applets[0] is a: two faults of its own call and one for any call make 3. The refused connect
  // of "b" is not charged to it.
  EXPECT_EQ(3u, state.applets[0].counters.faults);
  EXPECT_EQ(4u, state.applets[0].counters.frames);  // every image sent counts
}

TEST(EmulatorCore, ATapLastsUntilTheAppletOnDisplayReadIt) {
  EmulatorCore core;
  TestApplet a(core, "a");
  a.Send(128);
  const auto t0 = EmulatorCore::Clock::now();
  core.TapButton(2, t0);
  // The hold time is over by 50 ms, yet the button stays down because no applet has read it.
  core.ReleaseDueTaps(t0 + EmulatorCore::kTapHold + 50ms);
  EXPECT_EQ(kSoftButton2, core.State().buttons);  // not read yet
  EXPECT_EQ(kSoftButton2, a.Buttons());
  // The time passed in is earlier than that of the call before, so the answer must come from the
  // argument and not from the latest time seen.
  core.ReleaseDueTaps(t0 + EmulatorCore::kTapHold - 10ms);
  EXPECT_EQ(kSoftButton2, core.State().buttons);  // read, but not held long enough
  core.ReleaseDueTaps(t0 + EmulatorCore::kTapHold + 60ms);
  EXPECT_EQ(0u, core.State().buttons);

  core.TapButton(0, t0);  // nobody reads it: released at the longest hold
  core.ReleaseDueTaps(t0 + EmulatorCore::kTapLongestHold - 10ms);
  EXPECT_EQ(kSoftButton0, core.State().buttons);
  // The limit is inclusive: still held 10 ms before the longest hold, released exactly at it.
  core.ReleaseDueTaps(t0 + EmulatorCore::kTapLongestHold);
  EXPECT_EQ(0u, core.State().buttons);
}

TEST(EmulatorCore, DropEndsTheConnectionAndForgetsTheApplet) {
  EmulatorCore core;
  TestApplet a(core, "a");
  EXPECT_TRUE(core.DropApplet(a.id));
  // The applet is told of the drop once; a second drop of the same id finds nothing and returns
  // false.
  EXPECT_EQ(1, a.drops);
  EXPECT_TRUE(core.State().applets.empty());
  EXPECT_FALSE(core.DropApplet(a.id));
  EXPECT_EQ(kLcdBrokenConnection, a.Send(128));
  core.Disconnect(a.id);  // the connection's own end comes later: harmless
}

TEST(EmulatorCore, CountersAndConnectsByName) {
  EmulatorCore core;
  {
    TestApplet first(core, "app");
    // Ends the first connection while its name stays known, so the next applet called "app" counts
    // as connect number 2.
    core.Disconnect(first.id);
  }
  TestApplet a(core, "app");
  a.Send(128);
  a.Buttons();
  a.Buttons();
  const AppletState s = core.State().applets.at(0);
  EXPECT_EQ("app", s.name);
  EXPECT_EQ(2u, s.connects);
  EXPECT_EQ(1u, s.counters.frames);
  EXPECT_EQ(2u, s.counters.buttonReads);
  // The first applet opened a device as well, so 1 shows that these counters start afresh with
  // each connection, unlike connects.
  EXPECT_EQ(1u, s.counters.opens);
  EXPECT_TRUE(s.onDisplay);
  EXPECT_EQ(1, s.openDevices);
}

// Connects of `name` counted once more applets of other names came and went.
uint64_t ConnectsAfterOthers(size_t others, bool keepConnected) {
  EmulatorCore core;
  int32_t kept = -1;
  EXPECT_EQ(kLcdSuccess, core.Connect("app", nullptr, kept));
  if (!keepConnected) core.Disconnect(kept);
  for (size_t i = 0; i < others; ++i) {
    int32_t other = -1;
    // EXPECT is needed here: the ASSERT forms return without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(kLcdSuccess, core.Connect("other " + std::to_string(i), nullptr, other));
    core.Disconnect(other);
  }
  int32_t again = -1;
  EXPECT_EQ(kLcdSuccess, core.Connect("app", nullptr, again));
  // The newest connection stands last. With keepConnected the first "app" is still listed too, so
  // the front would be the wrong entry.
  return core.State().applets.back().connects;
}

TEST(EmulatorCore, OnlyTheLastNamesOfAppletsThatWentAreRemembered) {
  const size_t kept = EmulatorCore::kRememberedNames;
  // "app" left first and is the oldest name. With kept - 1 later names it still fits and counts 2;
  // one more pushes it out and the count restarts at 1.
  EXPECT_EQ(2u, ConnectsAfterOthers(kept - 1, false));
  EXPECT_EQ(1u, ConnectsAfterOthers(kept, false));
  EXPECT_EQ(2u, ConnectsAfterOthers(10 * kept, true));  // a name in use is never forgotten
}

TEST(EmulatorCore, ViewsHearOfNewPicturesApartFromOtherChanges) {
  EmulatorCore core;
  Recorder recorder;
  const EmulatorCore::ObserverToken observing = core.Observe(&recorder);
  TestApplet a(core, "a");
  TestApplet b(core, "b");
  recorder.changes.clear();
  a.Send(200);  // comes on display
  b.Send(100);  // stays hidden
  a.Send(200);  // a new picture on display
  core.PressButton(0);
  EXPECT_EQ((std::vector<EmulatorChange>{EmulatorChange::kImage, EmulatorChange::kState,
                                         EmulatorChange::kImage, EmulatorChange::kState}),
            recorder.changes);
}

// A person's press as the window and the web page make it: held while held, and once let go, a
// tap from the press, so that a click shorter than the applet's reading interval still counts.
TEST(EmulatorCore, AHeldButtonLetGoIsATapFromItsPress) {
  const struct {
    const char* what;
    std::chrono::milliseconds letGoAfter;
    std::chrono::milliseconds releasedAfter;  // past the press, once the applet has read it
  } cases[] = {
      {"a click shorter than the hold of a tap", 20ms, EmulatorCore::kTapHold},
      {"a press held past it", EmulatorCore::kTapHold + 300ms, EmulatorCore::kTapHold + 300ms},
  };
  for (const auto& c : cases) {
    EmulatorCore core;
    TestApplet a(core, "a");
    a.Send(128);
    const auto t0 = EmulatorCore::Clock::now();
    core.HoldButton(1, t0);
    core.HoldButton(1, t0 + 10ms);  // a key's repeat: the same press
    core.ReleaseDueTaps(t0 + c.letGoAfter);
    EXPECT_EQ(kSoftButton1, core.State().buttons) << c.what << ": a held button stays down";
    core.LetGoButton(1);
    EXPECT_EQ(kSoftButton1, a.Buttons()) << c.what << ": the applet reads the press";
    core.ReleaseDueTaps(c.releasedAfter > c.letGoAfter ? t0 + c.releasedAfter - 10ms : t0);
    if (c.releasedAfter > c.letGoAfter) {
      EXPECT_EQ(kSoftButton1, core.State().buttons) << c.what;
    }
    core.ReleaseDueTaps(t0 + c.releasedAfter);
    EXPECT_EQ(0u, core.State().buttons) << c.what;
  }
  EmulatorCore core;
  core.PressButton(2);
  core.LetGoButton(2);  // a button not held (pressed over the control port) is released
  EXPECT_EQ(0u, core.State().buttons);
}

// What the emulator arms its one timer for, in place of a regular tick.
TEST(EmulatorCore, NextDueIsTheNextTapReleaseOrStaleSecond) {
  EmulatorCore core;
  const auto t0 = EmulatorCore::Clock::now();
  EXPECT_FALSE(core.NextDue(t0)) << "nothing waits";
  core.TapButton(0, t0);
  EXPECT_EQ(t0 + EmulatorCore::kTapLongestHold, core.NextDue(t0)) << "a tap nobody reads";
  core.ReleaseDueTaps(t0 + EmulatorCore::kTapLongestHold);
  EXPECT_FALSE(core.NextDue(t0 + EmulatorCore::kTapLongestHold));

  TestApplet a(core, "a");
  a.Send(128);
  const auto sent = EmulatorCore::Clock::now();
  core.TapButton(0, sent);
  a.Buttons();
  EXPECT_EQ(sent + EmulatorCore::kTapHold, core.NextDue(sent)) << "a tap read";
  core.ReleaseDueTaps(sent + EmulatorCore::kTapHold);
  const auto turnsStale = *core.NextDue(sent);
  EXPECT_GT(turnsStale, sent + EmulatorCore::kStaleAfter);
  EXPECT_LE(turnsStale,
            sent + EmulatorCore::kStaleAfter + 1ms + (EmulatorCore::Clock::now() - sent));
  EXPECT_EQ(turnsStale, *core.NextDue(turnsStale)) << "not yet told";
  core.CheckStaleness(turnsStale);
  EXPECT_EQ(2, core.StaleSeconds(turnsStale));
  const auto next = *core.NextDue(turnsStale);
  EXPECT_EQ(3, core.StaleSeconds(next));
  EXPECT_EQ(2, core.StaleSeconds(next - 1ms));
  core.Unplug();
  EXPECT_EQ(turnsStale, core.NextDue(turnsStale)) << "the stale count goes back to 0 at once";
  core.CheckStaleness(turnsStale);
  EXPECT_FALSE(core.NextDue(turnsStale)) << "unplugged, nothing turns stale";
}

// An observer that lets itself or another go while it is told: neither hears any more, and the
// others are told as before.
class Letting : public EmulatorObserver {
 public:
  void OnEmulatorChanged(EmulatorChange) override {
    ++heard;
    if (letGo) letGo->Reset();
  }
  EmulatorCore::ObserverToken* letGo = nullptr;
  int heard = 0;
};

TEST(EmulatorCore, ObserversComeAndGoByTheirTokens) {
  EmulatorCore core;
  Letting first, second, third;
  EmulatorCore::ObserverToken a = core.Observe(&first);
  EmulatorCore::ObserverToken b = core.Observe(&second);
  EmulatorCore::ObserverToken c = core.Observe(&third);
  first.letGo = &b;  // the next one, before it is told
  third.letGo = &c;  // itself
  core.Unplug();
  EXPECT_EQ(1, first.heard);
  EXPECT_EQ(0, second.heard);
  EXPECT_EQ(1, third.heard);
  core.Plug();
  EXPECT_EQ(2, first.heard);
  EXPECT_EQ(0, second.heard);
  EXPECT_EQ(1, third.heard);
  {
    const EmulatorCore::ObserverToken moved = std::move(a);
    core.Unplug();
    EXPECT_EQ(3, first.heard) << "a moved token keeps the observer";
  }
  core.Plug();
  EXPECT_EQ(3, first.heard) << "a destroyed token lets it go";
}

}  // namespace
