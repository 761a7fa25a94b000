// The device output against the scripted in-process service: connecting, sending, buttons, errors.
#include "output/LcdDeviceOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lcdsvc/LcdScriptedService.h"
#include "tests/support/TestClock.h"

namespace {

using Call = LcdScriptedService::Call;

// A screen that remembers the soft-button events it was given.
class RecordingScreen : public LcdScreen {
 public:
  // The mask is written in decimal, so kSoftButton0 down reads "down 1" and kSoftButton2 up reads
  // "up 4". The expected lists below compare both the events and their order.
  void OnSoftButtonDown(DWORD mask) override { events.push_back("down " + std::to_string(mask)); }
  void OnSoftButtonUp(DWORD mask) override { events.push_back("up " + std::to_string(mask)); }
  std::vector<std::string> events;
};

// A device output whose own canvas cannot be made once it reports no width.
class FailingCanvasOutput : public LcdDeviceOutput {
 public:
  // A width of 0 leaves nothing to make a canvas from. The flag can also be set after a first good
  // Initialize, so a test can let only the second one fail.
  int GetWidth() override { return canvasFails ? 0 : LcdDeviceOutput::GetWidth(); }
  bool canvasFails = false;
};

// Members are destroyed in reverse order, so output, declared last, goes while the service and the
// screens it was given still exist. Keep it after them.
class LcdDeviceOutputTest : public ::testing::Test {
 protected:
  // The service goes in before any output runs, so the tests see its calls from the first kInit
  // on. Both screens need a lifetime here: one that was never started counts as expired, and
  // Update would drop such a screen even when it is locked.
  void SetUp() override {
    service.Install();
    screen.Initialize();
    screen.SetExpiration(LcdScreen::kNeverExpires);
    other.Initialize();
    other.SetExpiration(LcdScreen::kNeverExpires);
  }
  // Gives back the library use the test took. The count of uses is shared between outputs, so a
  // use left over would keep the next test's Initialize from calling kInit. A test that has
  // already shut down loses nothing by the second call.
  void TearDown() override { output.Shutdown(); }

  // Initialized, with screen locked and a device open.
  void Open() {
    // An ASSERT in a helper leaves only the helper, so a test goes on after a failure here. The
    // screen is locked before the Update that connects, enumerates and opens; clearing the calls
    // afterwards lets each test count from zero, so a kConnect or kOpen seen later is a new one.
    ASSERT_EQ(S_OK, output.Initialize(nullptr));
    output.AddScreen(&screen);
    output.LockScreen(&screen);
    output.Update(clock.Now());
    ASSERT_TRUE(output.IsOpened()) << service.Transcript();
    service.ClearCalls();
  }
  // One pass of the applet's loop: Update handles expiry and brings up the connection and device,
  // Draw sends the picture and reads the buttons. The clock stands still unless the test moves it,
  // so repeated passes run at the same tick.
  void Cycle() {
    output.Update(clock.Now());
    output.Draw();
  }
  // Compares addresses, not pixels: two screens that are both blank still count as different.
  bool Shows(LcdScreen& s) { return output.GetCurrentDeviceBitmap() == s.GetDeviceBitmap(); }

  TestClock clock{5000};
  LcdScriptedService service;
  RecordingScreen screen;
  RecordingScreen other;
  LcdDeviceOutput output;
};

TEST_F(LcdDeviceOutputTest, InitializeWithoutContextConnectsAsMyApp) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  EXPECT_EQ(0, service.CountCalls(Call::kConnect)) << "connecting waits for the first Update";
  output.Update(clock.Now());
  // LastCall gives null when no such call was made, hence the check before its fields are read.
  const auto* connect = service.LastCall(Call::kConnect);
  ASSERT_NE(nullptr, connect);
  EXPECT_EQ(L"My App", connect->displayName);
  EXPECT_EQ(0, connect->persistent);
  EXPECT_EQ(0, connect->autostart);
  EXPECT_TRUE(output.IsOpened());
}

// The name and both flags differ from what a null context gives, so a field that was not carried
// over would show up as its default.
TEST_F(LcdDeviceOutputTest, InitializeCopiesTheGivenContext) {
  LcdConnectContext context{};
  context.displayName = L"Flight";
  context.persistent = 1;
  context.autostart = 1;
  context.connection = -1;
  ASSERT_EQ(S_OK, output.Initialize(&context));
  output.Update(clock.Now());
  const auto* connect = service.LastCall(Call::kConnect);
  ASSERT_NE(nullptr, connect);
  EXPECT_EQ(L"Flight", connect->displayName);
  EXPECT_EQ(1, connect->persistent);
  EXPECT_EQ(1, connect->autostart);
}

// The uses go 0, 1, 2, then 1, 0: the library is set up on the step from 0 to 1 and released on
// the step from 1 to 0, whichever output takes that step.
TEST_F(LcdDeviceOutputTest, TwoOutputsShareOneUseOfTheLibrary) {
  LcdDeviceOutput second;
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  ASSERT_EQ(S_OK, second.Initialize(nullptr));
  EXPECT_EQ(1, service.CountCalls(Call::kInit));
  output.Shutdown();
  EXPECT_EQ(0, service.CountCalls(Call::kDeInit));
  second.Shutdown();
  EXPECT_EQ(1, service.CountCalls(Call::kDeInit));
}

// An output gives back only what it took. If the two stray calls lowered the shared count to -2,
// the Initialize that follows would not be the step from 0 to 1.
TEST_F(LcdDeviceOutputTest, ShutdownWithoutInitializeReleasesNothing) {
  LcdDeviceOutput stray;
  stray.Shutdown();
  stray.Shutdown();
  EXPECT_EQ(0, service.CountCalls(Call::kDeInit));
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  EXPECT_EQ(1, service.CountCalls(Call::kInit)) << "the count must not have gone below 0";
}

TEST_F(LcdDeviceOutputTest, FailedInitOfTheLibraryIsTriedAgain) {
  // A queued status answers one call of its kind; the next kInit succeeds again. That is why the
  // second Initialize can pass without any change to the service.
  service.QueueStatus(Call::kInit, 31);
  EXPECT_EQ(E_FAIL, output.Initialize(nullptr));
  output.Shutdown();
  EXPECT_EQ(0, service.CountCalls(Call::kDeInit)) << "a failed Initialize holds no use";
  EXPECT_EQ(S_OK, output.Initialize(nullptr));
  EXPECT_EQ(2, service.CountCalls(Call::kInit));
}

// Initialize reports success even though the output has no canvas of its own, so the caller still
// owes a Shutdown. Cleaning up after the failed canvas must not give the use back early.
TEST_F(LcdDeviceOutputTest, OwnCanvasFailureStillTakesOneUse) {
  FailingCanvasOutput failing;
  failing.canvasFails = true;
  EXPECT_EQ(S_OK, failing.Initialize(nullptr));
  EXPECT_EQ(0, service.CountCalls(Call::kDeInit));
  failing.Shutdown();
  EXPECT_EQ(1, service.CountCalls(Call::kDeInit)) << "the use taken is released once";
}

// Each Initialize takes a use, even on the same output: the count goes from 1 to 2 without a
// second kInit. The failed canvas in between must not lower it, so it takes two Shutdowns to reach
// kDeInit.
TEST_F(LcdDeviceOutputTest, OwnCanvasFailureOnReinitializeKeepsTheEarlierUse) {
  FailingCanvasOutput failing;
  ASSERT_EQ(S_OK, failing.Initialize(nullptr));
  failing.canvasFails = true;
  EXPECT_EQ(S_OK, failing.Initialize(nullptr));
  EXPECT_EQ(0, service.CountCalls(Call::kDeInit)) << service.Transcript();
  EXPECT_EQ(1, service.CountCalls(Call::kInit));
  failing.Shutdown();
  EXPECT_EQ(0, service.CountCalls(Call::kDeInit)) << "two uses are held";
  failing.Shutdown();
  EXPECT_EQ(1, service.CountCalls(Call::kDeInit));
}

// Open has cleared the record, so these two calls are the whole of one pass. The priority of 128
// is the default, as nothing here sets it. The order matters because a failed send ends the pass
// before the buttons are read.
TEST_F(LcdDeviceOutputTest, DrawSendsTheActiveScreenAtItsPriorityThenReadsButtons) {
  Open();
  Cycle();
  ASSERT_EQ(2u, service.Calls().size()) << service.Transcript();
  EXPECT_EQ(Call::kUpdateBitmap, service.Calls()[0].call);
  EXPECT_EQ(128u, service.Calls()[0].priority);
  EXPECT_EQ(Call::kReadSoftButtons, service.Calls()[1].call);
}

TEST_F(LcdDeviceOutputTest, NothingIsSentWithoutActiveScreenOrWithPriorityZero) {
  Open();
  output.UnlockScreen();
  Cycle();
  EXPECT_EQ(0u, service.Calls().size()) << service.Transcript();

  output.LockScreen(&screen);
  output.SetScreenPriority(0);
  // Setting the priority to 0 sends a blank image by itself. That call is cleared here so that the
  // count below covers the pass alone.
  service.ClearCalls();
  Cycle();
  EXPECT_EQ(0u, service.Calls().size()) << service.Transcript();
}

TEST_F(LcdDeviceOutputTest, PriorityZeroSendsOneBlankImageWhenADeviceIsOpen) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  output.SetScreenPriority(0);
  EXPECT_EQ(0, service.CountCalls(Call::kUpdateBitmap)) << "no device is open yet";
  // Raises the priority again so that the later call is a real change from 128 to 0, this time
  // with a device open. No screen is ever added, so the blank image does not depend on one.
  output.SetScreenPriority(128);
  output.Update(clock.Now());
  service.ClearCalls();

  output.SetScreenPriority(0);
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap));
  EXPECT_EQ(0u, service.LastCall(Call::kUpdateBitmap)->priority);
  const DeviceBitmap* blank = service.LastBitmap();
  ASSERT_NE(nullptr, blank);
  EXPECT_EQ(kDeviceBitmapFormat, blank->format);
  for (uint8_t pixel : blank->pixels) ASSERT_EQ(0, pixel);
}

// A lock is not replaced by another: LockScreen is ignored while a screen holds the lock, and a
// caller that wants to switch must unlock first. The second screen can be locked without having
// been added.
TEST_F(LcdDeviceOutputTest, LockedScreenStaysUntilUnlocked) {
  Open();
  output.LockScreen(&other);
  EXPECT_TRUE(Shows(screen));
  output.UnlockScreen();
  EXPECT_FALSE(output.IsScreenLocked());
  output.LockScreen(&other);
  EXPECT_TRUE(Shows(other));
  EXPECT_TRUE(output.IsScreenLocked());
}

TEST_F(LcdDeviceOutputTest, ExpiryMovesToTheNextUnexpiredScreenUnlocked) {
  Open();
  output.AddScreen(&other);
  // The lifetime starts at tick 5000. At 6001 the elapsed 1001 exceeds 1000, while 1000 exactly
  // would still be alive. Expiry ends the lock too, so the next screen is shown but can be
  // replaced by LockScreen.
  screen.SetExpiration(1000);
  clock.Advance(1001);
  output.Update(clock.Now());
  EXPECT_TRUE(Shows(other));
  EXPECT_FALSE(output.IsScreenLocked());
}

TEST_F(LcdDeviceOutputTest, ScreenStartedAtTickZeroStaysLocked) {
  clock.Set(0);
  // SetUp started the lifetime at tick 5000, so it is started again here at 0. A start tick of 0
  // must not be taken for a lifetime that was never started, or the first Update would drop the
  // screen and its lock.
  screen.SetExpiration(LcdScreen::kNeverExpires);
  Open();
  for (int pass = 0; pass < 3; ++pass) {
    clock.Advance(100);
    Cycle();
  }
  EXPECT_TRUE(output.IsScreenLocked());
  EXPECT_TRUE(Shows(screen));
  EXPECT_EQ(3, service.CountCalls(Call::kUpdateBitmap)) << service.Transcript();
}

// The first pass finds the screen expired and sends one blank image at priority 0; the second
// sends nothing. With no active screen, the current bitmap falls back to the output's own.
TEST_F(LcdDeviceOutputTest, LastExpiryShowsTheBlankImageOnce) {
  Open();
  screen.SetExpiration(1000);
  clock.Advance(1001);
  Cycle();
  Cycle();
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap)) << service.Transcript();
  EXPECT_EQ(0u, service.LastCall(Call::kUpdateBitmap)->priority);
  EXPECT_EQ(output.GetDeviceBitmap(), output.GetCurrentDeviceBitmap()) << "no screen is active";
}

TEST_F(LcdDeviceOutputTest, ButtonChangesBecomeDownAndUpEvents) {
  Open();
  // Each state is compared with the one before, and only the bits that changed make events, lowest
  // first: from 1 to 3 just bit 2 is new, from 3 to 0 both are released. The value 16 lies above
  // the four buttons and makes no event in either direction.
  const struct {
    uint32_t state;
    std::vector<std::string> events;
  } steps[] = {
      {0, {}}, {1, {"down 1"}}, {3, {"down 2"}}, {0, {"up 1", "up 2"}}, {16, {}}, {16, {}}, {0, {}},
  };
  for (const auto& step : steps) {
    screen.events.clear();
    service.SetButtons(step.state);
    Cycle();
    EXPECT_EQ(step.events, screen.events) << "state " << step.state;
  }
}

// A newly opened device starts from "nothing held", not from the first state read, so a button
// already down at that time counts as a press.
TEST_F(LcdDeviceOutputTest, ButtonHeldWhileTheDeviceOpensIsReportedPressed) {
  service.SetButtons(2);
  Open();
  Cycle();
  EXPECT_EQ(std::vector<std::string>{"down 2"}, screen.events);
}

// kLcdNoMoreItems only means that no LCD is there yet. The connection stays, and the next Update
// enumerates on it without a second kConnect.
TEST_F(LcdDeviceOutputTest, NoDeviceKeepsTheConnectionAndEnumeratesAgain) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  service.QueueStatus(Call::kEnumerate, kLcdNoMoreItems);
  output.Update(clock.Now());
  EXPECT_FALSE(output.IsOpened());
  output.Update(clock.Now());
  EXPECT_EQ(1, service.CountCalls(Call::kConnect));
  EXPECT_EQ(2, service.CountCalls(Call::kEnumerate));
  EXPECT_TRUE(output.IsOpened());
}

// Any enumerate failure other than kLcdNoMoreItems is taken as a lost connection, so the next
// Update starts again from kConnect.
TEST_F(LcdDeviceOutputTest, OtherEnumerateFailureDisconnects) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  service.QueueStatus(Call::kEnumerate, kLcdBrokenConnection);
  output.Update(clock.Now());
  EXPECT_EQ(1, service.CountCalls(Call::kDisconnect));
  output.Update(clock.Now());
  EXPECT_EQ(2, service.CountCalls(Call::kConnect));
  EXPECT_TRUE(output.IsOpened());
}

// Losing the device costs only the device handle. The failed send closes it and skips the button
// read of the same Draw; the next Update opens it again without connecting.
TEST_F(LcdDeviceOutputTest, UnpluggedDeviceIsReopenedOnTheSameConnection) {
  Open();
  service.QueueStatus(Call::kUpdateBitmap, kLcdDeviceNotConnected);
  Cycle();
  EXPECT_FALSE(output.IsOpened());
  EXPECT_EQ(1, service.CountCalls(Call::kClose));
  EXPECT_EQ(0, service.CountCalls(Call::kDisconnect));
  EXPECT_EQ(0, service.CountCalls(Call::kReadSoftButtons)) << "no buttons without a device";
  output.Update(clock.Now());
  EXPECT_EQ(0, service.CountCalls(Call::kConnect));
  EXPECT_EQ(1, service.CountCalls(Call::kOpen));
  EXPECT_TRUE(output.IsOpened());
}

// Here both the device and the connection are given up. The service's own count of open
// connections shows that the old one was not left behind before a new one is made.
TEST_F(LcdDeviceOutputTest, BrokenConnectionIsMadeAgain) {
  Open();
  service.QueueStatus(Call::kUpdateBitmap, kLcdBrokenConnection);
  Cycle();
  EXPECT_EQ(1, service.CountCalls(Call::kClose));
  EXPECT_EQ(1, service.CountCalls(Call::kDisconnect));
  EXPECT_EQ(0, service.OpenConnectionCount());
  output.Update(clock.Now());
  EXPECT_EQ(1, service.CountCalls(Call::kConnect));
  EXPECT_TRUE(output.IsOpened());
}

// The send succeeds and the read after it fails. The held state then falls to 0 and is reported
// like any other change, so the screen does not keep a button down that nobody will release.
TEST_F(LcdDeviceOutputTest, FailedButtonReadReportsHeldButtonsReleased) {
  service.SetButtons(1);
  Open();
  Cycle();
  service.QueueStatus(Call::kReadSoftButtons, kLcdDeviceNotConnected);
  screen.events.clear();
  Cycle();
  EXPECT_EQ(std::vector<std::string>{"up 1"}, screen.events);
  EXPECT_FALSE(output.IsOpened());
}

// However the device stops being read, a button held at that moment is reported released then,
// and not again when a device opens later with the button up.
TEST_F(LcdDeviceOutputTest, ButtonsHeldWhenTheDeviceClosesAreReportedReleased) {
  // Mask 1 | 4 is held in each case. A timeout closes the device just as an unplugged LCD or a
  // broken connection does. The recording screen is shared by the cases, and each must leave its
  // events empty for the next one's first check.
  const struct {
    const char* how;
    Call failing;
    uint32_t status;
  } cases[] = {
      {"bitmap send: unplugged", Call::kUpdateBitmap, kLcdDeviceNotConnected},
      {"bitmap send: connection broken", Call::kUpdateBitmap, kLcdBrokenConnection},
      {"bitmap send: service timed out", Call::kUpdateBitmap, kLcdTimeout},
      {"button read: unplugged", Call::kReadSoftButtons, kLcdDeviceNotConnected},
      {"button read: connection broken", Call::kReadSoftButtons, kLcdBrokenConnection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    LcdDeviceOutput device;
    ASSERT_EQ(S_OK, device.Initialize(nullptr));
    device.AddScreen(&screen);
    device.LockScreen(&screen);
    service.SetButtons(kSoftButton0 | kSoftButton2);
    device.Update(clock.Now());
    device.Draw();
    ASSERT_EQ((std::vector<std::string>{"down 1", "down 4"}), screen.events);

    screen.events.clear();
    // When the send fails, Draw does not get as far as reading, so the release has to come from
    // closing the device and not from a new button state.
    service.QueueStatus(c.failing, c.status);
    device.Draw();
    EXPECT_FALSE(device.IsOpened());
    EXPECT_EQ((std::vector<std::string>{"up 1", "up 4"}), screen.events) << service.Transcript();

    screen.events.clear();
    service.SetButtons(0);
    device.Update(clock.Now());
    device.Draw();
    EXPECT_TRUE(device.IsOpened()) << service.Transcript();
    EXPECT_TRUE(screen.events.empty()) << "released once only";
    device.Shutdown();
  }
}

// The device stays open but is read no more: a button held at that moment is reported released
// to the screen that was shown (unlocked by hand, it is shown no more but heard the press), and
// pressed afresh to whichever screen is read next.
TEST_F(LcdDeviceOutputTest, ButtonsHeldWhenReadingStopsAreReportedReleased) {
  const struct {
    const char* how;
    std::function<void(LcdDeviceOutput&, LcdScreen&)> stop;
    std::vector<std::string> released;  // what the shown screen hears
  } cases[] = {
      {"priority 0", [](LcdDeviceOutput& d, LcdScreen&) { d.SetScreenPriority(0); }, {"up 2"}},
      {"screen expired, none to follow",
       [this](LcdDeviceOutput&, LcdScreen& s) {
         // Moves the fixture's clock, which the later cases go on from. Their screens never
         // expire, so the jump does not touch them.
         s.SetExpiration(1000);
         clock.Advance(1001);
       },
       {"up 2"}},
      {"screen unlocked, none locked",
       [](LcdDeviceOutput& d, LcdScreen&) { d.UnlockScreen(); },
       {"up 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Declared before the device, so that it outlives the device that holds a pointer to it.
    RecordingScreen shown;
    shown.Initialize();
    shown.SetExpiration(LcdScreen::kNeverExpires);
    LcdDeviceOutput device;
    ASSERT_EQ(S_OK, device.Initialize(nullptr));
    device.AddScreen(&shown);
    device.LockScreen(&shown);
    service.SetButtons(kSoftButton1);
    device.Update(clock.Now());
    device.Draw();
    ASSERT_EQ(std::vector<std::string>{"down 2"}, shown.events);

    shown.events.clear();
    c.stop(device, shown);
    device.Update(clock.Now());
    device.Draw();
    EXPECT_TRUE(device.IsOpened());
    EXPECT_EQ(c.released, shown.events);

    // The Shutdown at the end of the previous case reported the held button released to this
    // shared screen, so its list has to be emptied first.
    other.events.clear();
    // Undoes whatever stopped the reading: the priority goes back up, and the unlock clears a lock
    // that would make LockScreen ignore the new screen. The service still reports the button down,
    // so it arrives as a new press.
    device.SetScreenPriority(128);
    device.UnlockScreen();
    device.LockScreen(&other);
    device.Update(clock.Now());
    device.Draw();
    EXPECT_EQ(std::vector<std::string>{"down 2"}, other.events) << "the reading starts afresh";
    device.Shutdown();
  }
}

// Removing the shown screen hands the LCD straight to its successor, which inherits the held
// buttons; without a successor the blank image goes out, and the next Draw, which reads nothing,
// ends the held buttons with no screen to tell.
TEST_F(LcdDeviceOutputTest, RemovingTheShownScreenLocksItsSuccessorWithoutABlankImage) {
  service.SetButtons(kSoftButton0);
  Open();
  output.AddScreen(&other);
  Cycle();
  ASSERT_EQ(std::vector<std::string>{"down 1"}, screen.events);
  service.ClearCalls();
  // Naming a successor passes the lock on within the call and sends nothing. The picture follows
  // in the next Draw at the normal priority.
  EXPECT_TRUE(output.RemoveScreen(&screen, &other));
  EXPECT_TRUE(service.Calls().empty()) << service.Transcript();
  EXPECT_TRUE(output.IsScreenLocked());
  Cycle();
  EXPECT_TRUE(Shows(other));
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap));
  EXPECT_EQ(128u, service.LastCall(Call::kUpdateBitmap)->priority);
  EXPECT_TRUE(other.events.empty()) << "the button is still the same press";

  service.ClearCalls();
  EXPECT_TRUE(output.RemoveScreen(&other, nullptr));
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap));
  EXPECT_EQ(0u, service.LastCall(Call::kUpdateBitmap)->priority);
  EXPECT_FALSE(output.IsScreenLocked());
  EXPECT_EQ(kSoftButton0, output.GetSoftButtonState()) << "held until the next Draw";
  Cycle();
  EXPECT_EQ(0u, output.GetSoftButtonState());
  EXPECT_TRUE(other.events.empty()) << "a removed screen hears nothing";
  EXPECT_FALSE(output.RemoveScreen(&screen, nullptr)) << "no longer known";
}

// Buttons held belong to the screen that heard them pressed until another screen is made active,
// which takes them over as the same press; that screen hears their release, when they are
// lifted or when reading stops, whether it is still shown or not.
TEST_F(LcdDeviceOutputTest, HeldButtonsAreReleasedToTheScreenThatHoldsThem) {
  const struct {
    const char* how;
    std::function<void(LcdDeviceOutput&, LcdScreen& first, LcdScreen& second)> change;
    // Where reading stops, the button stays down in the service, so an "up" there can only come
    // from the output itself. Where it is 0, the read sees the button lifted.
    uint32_t buttonsAfter;  // as the service reports them at the Draw after the change
    std::vector<std::string> firstHears, secondHears;
  } cases[] = {
      {"unlocked, none locked",
       [](LcdDeviceOutput& d, LcdScreen&, LcdScreen&) { d.UnlockScreen(); },
       kSoftButton1,
       {"up 2"},
       {}},
      {"unlocked, another locked, lifted",
       [](LcdDeviceOutput& d, LcdScreen&, LcdScreen& second) {
         // Unlocking alone does not end the press. The second screen is made active before the
         // next Draw, takes over mask 2 without a "down", and so is the one to hear the "up".
         d.UnlockScreen();
         d.LockScreen(&second);
       },
       0,
       {},
       {"up 2"}},
      {"removed, another locked, lifted",
       [](LcdDeviceOutput& d, LcdScreen& first, LcdScreen& second) {
         d.RemoveScreen(&first, nullptr);
         d.LockScreen(&second);
       },
       0,
       {},
       {"up 2"}},
      {"removed with a successor, reading stopped",
       [](LcdDeviceOutput& d, LcdScreen& first, LcdScreen& second) {
         // The successor owns the held button as soon as the first screen is removed. Priority 0
         // then stops the reading, and the release goes to the successor although it was never
         // drawn.
         d.RemoveScreen(&first, &second);
         d.SetScreenPriority(0);
       },
       kSoftButton1,
       {},
       {"up 2"}},
      {"removed, none locked",
       [](LcdDeviceOutput& d, LcdScreen& first, LcdScreen&) { d.RemoveScreen(&first, nullptr); },
       kSoftButton1,
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    RecordingScreen first, second;
    for (RecordingScreen* s : {&first, &second}) {
      s->Initialize();
      s->SetExpiration(LcdScreen::kNeverExpires);
    }
    LcdDeviceOutput device;
    ASSERT_EQ(S_OK, device.Initialize(nullptr));
    device.AddScreen(&first);
    device.AddScreen(&second);
    device.LockScreen(&first);
    service.SetButtons(kSoftButton1);
    device.Update(clock.Now());
    device.Draw();
    ASSERT_EQ(std::vector<std::string>{"down 2"}, first.events);

    first.events.clear();
    // The change may only move or mark the held buttons. Screens are told in the Draw below, so
    // two changes in a row, such as unlock and lock, cause no release in between.
    c.change(device, first, second);
    EXPECT_TRUE(first.events.empty()) << "nothing is reported outside a Draw";
    service.SetButtons(c.buttonsAfter);
    device.Update(clock.Now());
    device.Draw();
    EXPECT_EQ(c.firstHears, first.events);
    EXPECT_EQ(c.secondHears, second.events);
    EXPECT_EQ(0u, device.GetSoftButtonState());
    device.Shutdown();
  }
}

// No Draw follows a Shutdown, so this is the last chance to tell the screen. The events are
// cleared after the press, leaving just the release to compare.
TEST_F(LcdDeviceOutputTest, ShutdownReportsHeldButtonsReleased) {
  service.SetButtons(kSoftButton1);
  Open();
  Cycle();
  screen.events.clear();
  output.Shutdown();
  EXPECT_EQ(std::vector<std::string>{"up 2"}, screen.events);
}

// A failed connect ends that Update at once. The clock is not moved before the second one, so the
// retry does not wait for any time to pass.
TEST_F(LcdDeviceOutputTest, FailedConnectIsTriedAgainOnTheNextUpdate) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  service.QueueStatus(Call::kConnect, kLcdConnectionRefused);
  output.Update(clock.Now());
  EXPECT_FALSE(output.IsOpened());
  EXPECT_EQ(0, service.CountCalls(Call::kEnumerate)) << "nothing past the failed connect";
  output.Update(clock.Now());
  EXPECT_EQ(2, service.CountCalls(Call::kConnect));
  EXPECT_TRUE(output.IsOpened()) << service.Transcript();
}

// Unlike a failed enumerate, a failed open does not cost the connection: over two Updates there is
// one kConnect but two kOpen calls.
TEST_F(LcdDeviceOutputTest, FailedOpenKeepsTheConnection) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  service.QueueStatus(Call::kOpen, kLcdTooManyHandles);
  output.Update(clock.Now());
  EXPECT_FALSE(output.IsOpened());
  EXPECT_EQ(0, service.CountCalls(Call::kDisconnect));
  EXPECT_EQ(1, service.OpenConnectionCount());
  output.Update(clock.Now());
  EXPECT_EQ(1, service.CountCalls(Call::kConnect)) << service.Transcript();
  EXPECT_EQ(2, service.CountCalls(Call::kOpen));
  EXPECT_TRUE(output.IsOpened());
}

// The counts show that each handle was given back once; the service's own totals show that the
// right ones were.
TEST_F(LcdDeviceOutputTest, ShutdownClosesTheDeviceAndTheConnection) {
  Open();
  output.Shutdown();
  EXPECT_FALSE(output.IsOpened());
  EXPECT_EQ(1, service.CountCalls(Call::kClose)) << service.Transcript();
  EXPECT_EQ(1, service.CountCalls(Call::kDisconnect));
  EXPECT_EQ(0, service.OpenDeviceCount());
  EXPECT_EQ(0, service.OpenConnectionCount());
  EXPECT_EQ(1, service.CountCalls(Call::kDeInit));
}

TEST_F(LcdDeviceOutputTest, ForegroundRequestWhileADeviceIsOpenReachesTheServiceAtOnce) {
  Open();
  output.SetAsForeground(1);
  ASSERT_EQ(1u, service.Calls().size()) << service.Transcript();
  EXPECT_EQ(Call::kSetAsForeground, service.Calls()[0].call);
  EXPECT_EQ(1u, service.Calls()[0].foreground);
  // The handle sent with the request must be one the service still has open, not a leftover or
  // unset one.
  EXPECT_TRUE(service.IsDeviceOpen(service.Calls()[0].device));
}

TEST_F(LcdDeviceOutputTest, EveryOpenSendsTheStoredForegroundFlag) {
  output.SetAsForeground(1);
  EXPECT_EQ(0, service.CountCalls(Call::kSetAsForeground)) << "stored until a device opens";
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  output.AddScreen(&screen);
  output.LockScreen(&screen);
  output.Update(clock.Now());
  // Loses the device after the first open has sent the flag. The Update after this pass opens it
  // again, which makes the second kSetAsForeground without a new call from the applet.
  service.QueueStatus(Call::kUpdateBitmap, kLcdDeviceNotConnected);
  Cycle();
  output.Update(clock.Now());
  ASSERT_EQ(2, service.CountCalls(Call::kSetAsForeground)) << service.Transcript();
  EXPECT_EQ(1u, service.LastCall(Call::kSetAsForeground)->foreground);
}

// The flag goes out at each open even if nobody set it, so the service is told 0 explicitly.
TEST_F(LcdDeviceOutputTest, ForegroundDefaultsToZeroAtOpen) {
  ASSERT_EQ(S_OK, output.Initialize(nullptr));
  output.Update(clock.Now());
  const auto* foreground = service.LastCall(Call::kSetAsForeground);
  ASSERT_NE(nullptr, foreground);
  EXPECT_EQ(0u, foreground->foreground);
}

}  // namespace
