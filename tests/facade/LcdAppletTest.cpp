// The applet facade over the scripted service: pages, the first update, buttons, failures.
#include "facade/LcdApplet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <vector>
#include <string>

#include "lcdsvc/LcdScriptedService.h"
#include "tests/facade/PoisonedHeap.h"
#include "tests/support/LitPixels.h"
#include "tests/support/TestClock.h"

namespace {

using Call = LcdScriptedService::Call;

// Each test gets its own scripted service and an applet that is not yet initialised. Tests that
// need a page or a connection call Initialize themselves, then drive the applet with Update and
// judge it by the calls the service recorded.
class LcdAppletTest : public ::testing::Test {
 protected:
  void SetUp() override { service.Install(); }
  // Returns the result instead of asserting it, as some tests expect the failure. The two FALSE
  // arguments are autostart and persistent, in that order.
  HRESULT Initialize(LcdApplet& a, const wchar_t* name = L"Test applet") {
    return a.Initialize(name, FALSE, FALSE, nullptr, 160, 43);
  }
  // Updates with the soft buttons in the given state.
  void UpdateWith(uint32_t buttons) {
    // The state is set before the update because Update reads the buttons itself: the pressed,
    // triggered and released flags already reflect it on return.
    service.SetButtons(buttons);
    applet.Update();
  }

  TestClock clock;
  LcdScriptedService service;
  // Declared after the service, so destroyed before it: the applet's destructor still closes its
  // device and gives back the library through the service.
  LcdApplet applet;
};

TEST_F(LcdAppletTest, UninitializedAppletDoesNothing) {
  applet.Update();
  applet.Update();
  EXPECT_TRUE(service.Calls().empty()) << service.Transcript();
  EXPECT_EQ(0, applet.GetPageCount());
  // Without Initialize there is no page to hold a control, and handle 0 reports that.
  EXPECT_EQ(0u, applet.AddTextControl(1, 0, 0, 80));
}

TEST_F(LcdAppletTest, FirstUpdateConnectsUnderTheDisplayNameAndShowsPageZero) {
  ASSERT_EQ(S_OK, Initialize(applet, L"ZELQUA Mod by Tob_Wrenly"));
  EXPECT_EQ(1, applet.GetPageCount());
  // Initialize starts the library but does not connect; the connection is left to the first
  // Update.
  EXPECT_EQ(0, service.CountCalls(Call::kConnect));
  applet.Update();
  const auto* connect = service.LastCall(Call::kConnect);
  ASSERT_NE(nullptr, connect);
  EXPECT_EQ(L"ZELQUA Mod by Tob_Wrenly", connect->displayName);
  EXPECT_TRUE(applet.IsOpened());
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap));
  EXPECT_EQ(128u, service.LastCall(Call::kUpdateBitmap)->priority);
}

// Persistent and autostart each reach their own field of the connect context.
TEST_F(LcdAppletTest, PersistentAndAutostartReachTheirOwnFields) {
  // The two mixed cases catch swapped fields, which the cases with equal flags would let through.
  const struct { BOOL autostart, persistent; } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "autostart " << c.autostart << ", persistent " << c.persistent);
    service.ClearCalls();
    // A new applet each round, since a second Initialize on the same one fails.
    LcdApplet a;
    ASSERT_EQ(S_OK, a.Initialize(L"flags", c.autostart, c.persistent, nullptr, 160, 43));
    a.Update();
    const auto* connect = service.LastCall(Call::kConnect);
    ASSERT_NE(nullptr, connect);
    EXPECT_EQ(c.autostart, connect->autostart);
    EXPECT_EQ(c.persistent, connect->persistent);
  }
}

TEST_F(LcdAppletTest, SecondInitializeFails) {
  ASSERT_EQ(S_OK, Initialize(applet));
  EXPECT_EQ(E_FAIL, Initialize(applet));
  EXPECT_EQ(1, applet.GetPageCount());
}

TEST_F(LcdAppletTest, LibraryThatCannotStartFailsInitialize) {
  // One failure is queued, for the library start inside Initialize. The page is kept all the same,
  // so page calls go on working after E_FAIL.
  service.QueueStatus(Call::kInit, kLcdBadAddress);
  EXPECT_EQ(E_FAIL, Initialize(applet));
  EXPECT_EQ(1, applet.GetPageCount()) << "page 0 stays";
}

TEST_F(LcdAppletTest, LongDisplayNameIsCutToFit) {
  const std::wstring name(300, L'n');
  ASSERT_EQ(S_OK, Initialize(applet, name.c_str()));
  applet.Update();
  const auto* connect = service.LastCall(Call::kConnect);
  ASSERT_NE(nullptr, connect);
  // 259 characters and the terminating NUL make 260; the other 41 of the 300 are dropped.
  EXPECT_EQ(std::wstring(259, L'n'), connect->displayName);
}

TEST_F(LcdAppletTest, PageShownBeforeTheFirstUpdateIsTheOneShown) {
  ASSERT_EQ(S_OK, Initialize(applet));
  EXPECT_EQ(2, applet.AddPage());
  // SelectPage picks the page that the Add and Set calls work on; ShowPage picks the one sent to
  // the LCD.
  ASSERT_EQ(1, applet.SelectPage(1));
  const LcdControlHandle bar = applet.AddProgressBar(1);
  applet.SetProgressPos(bar, 100.0f);
  ASSERT_EQ(1, applet.ShowPage(1));
  applet.Update();
  const DeviceBitmap* sent = service.LastBitmap();
  ASSERT_NE(nullptr, sent);
  // The full bar lights 160 * 5 = 800 pixels, while the empty page 0 would light none.
  EXPECT_EQ(160 * 5, CountLitPixels(*sent)) << "page 1 holds the full bar";
}

TEST_F(LcdAppletTest, ButtonHistoryFollowsTheUpdates) {
  ASSERT_EQ(S_OK, Initialize(applet));
  applet.Update();
  // The button is held for three updates and up for two. Triggered is set in the first update of
  // the press alone, released in the first one after it alone.
  const struct {
    uint32_t buttons;
    BOOL pressed, triggered, released;
  } steps[] = {
      {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0},
  };
  int n = 0;
  for (const auto& step : steps) {
    UpdateWith(step.buttons);
    SCOPED_TRACE(testing::Message() << "update " << ++n);
    EXPECT_EQ(step.pressed, applet.IsButtonPressed(0));
    EXPECT_EQ(step.triggered, applet.IsButtonTriggered(0));
    EXPECT_EQ(step.released, applet.IsButtonReleased(0));
  }
}

TEST_F(LcdAppletTest, ButtonHeldWhenTheDeviceIsUnpluggedIsReleased) {
  ASSERT_EQ(S_OK, Initialize(applet));
  UpdateWith(kSoftButton0);
  ASSERT_TRUE(applet.IsButtonPressed(0));
  // The next image is refused as if the device were gone. That same Update closes the device and
  // must turn the held button into a release, since no further read will report it.
  service.QueueStatus(Call::kUpdateBitmap, kLcdDeviceNotConnected);
  applet.Update();
  EXPECT_FALSE(applet.IsOpened());
  EXPECT_FALSE(applet.IsButtonPressed(0)) << "the held flag must not outlive the device";
  EXPECT_TRUE(applet.IsButtonReleased(0));
  // The scripted state still has the button down, so it is cleared before the device opens again;
  // otherwise the reopened device would report a new press.
  UpdateWith(0);
  EXPECT_TRUE(applet.IsOpened()) << service.Transcript();
  EXPECT_FALSE(applet.IsButtonPressed(0));
}

TEST_F(LcdAppletTest, ButtonEventsOfSeveralButtonsAtOnceAreIgnored) {
  // The events take a bit mask: 3 is buttons 0 and 1 together and 16 is a fifth button, so neither
  // sets a flag. The 8 further down is the single bit of button 3.
  applet.OnSoftButtonDown(3);
  applet.OnSoftButtonDown(16);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(applet.IsButtonPressed(i));
  applet.OnSoftButtonDown(8);
  EXPECT_TRUE(applet.IsButtonPressed(3));
  EXPECT_FALSE(applet.IsButtonPressed(4));
  EXPECT_FALSE(applet.IsButtonPressed(-1));
}

// The applet is built over bytes all set, so that what lies just past either button array (the
// other array, padding, the next field) reads as set: a query that looked there would answer 1.
TEST_F(LcdAppletTest, ButtonQueriesAnswerZeroOutsideTheFourButtons) {
  alignas(LcdApplet) unsigned char storage[sizeof(LcdApplet)];
  std::memset(storage, 0xFF, sizeof storage);
  LcdApplet& a = *new (storage) LcdApplet;
  ASSERT_EQ(S_OK, Initialize(a));
  const struct {
    const char* state;
    std::vector<uint32_t> updates;  // the buttons each Update reads
  } states[] = {
      {"every button held over two updates", {15, 15}},
      {"every button just pressed", {0, 15}},
      {"every button just released", {15, 0}},
      {"every button idle", {0, 0}},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.state);
    for (uint32_t buttons : s.updates) {
      service.SetButtons(buttons);
      a.Update();
    }
    for (const int index : {-1, 4, 5}) {
      SCOPED_TRACE(testing::Message() << "index " << index);
      EXPECT_FALSE(a.IsButtonPressed(index));
      EXPECT_FALSE(a.IsButtonTriggered(index));
      EXPECT_FALSE(a.IsButtonReleased(index));
    }
  }
  a.~LcdApplet();
}

TEST_F(LcdAppletTest, PageIndexesAreChecked) {
  ASSERT_EQ(S_OK, Initialize(applet));
  EXPECT_EQ(0, applet.SelectPage(1));
  EXPECT_EQ(0, applet.ShowPage(-1));
  // RemovePage returns the number of pages left, where 0 is a valid answer, so its failure is -1
  // and not the 0 of SelectPage and ShowPage.
  EXPECT_EQ(-1, applet.RemovePage(1));
  // A count of zero or less adds nothing and returns the present number of pages; adding 2 to the
  // one page then gives 3.
  EXPECT_EQ(1, applet.AddPages(0));
  EXPECT_EQ(1, applet.AddPages(-2));
  EXPECT_EQ(3, applet.AddPages(2));
}

TEST_F(LcdAppletTest, RemovingAPageThatIsNotTheLastMakesTheFirstPageCurrent) {
  ASSERT_EQ(S_OK, Initialize(applet));
  // A handle is found on the current page alone, so which of the two handles SetText accepts tells
  // which page is current.
  const LcdControlHandle onFirst = applet.AddTextControl(1, 0, 0, 80);
  ASSERT_EQ(3, applet.AddPages(2));
  ASSERT_EQ(1, applet.SelectPage(2));
  const LcdControlHandle onLast = applet.AddTextControl(1, 0, 0, 80);
  ASSERT_EQ(1, applet.SelectPage(1));
  EXPECT_EQ(2, applet.RemovePage(1));
  EXPECT_EQ(2, applet.GetPageCount());
  EXPECT_EQ(S_OK, applet.SetText(onFirst, L"first")) << "page 0 is current";
  EXPECT_EQ(E_FAIL, applet.SetText(onLast, L"last"));
  ASSERT_EQ(1, applet.SelectPage(1));
  EXPECT_EQ(S_OK, applet.SetText(onLast, L"last")) << "the old page 2 is page 1 now";
}

// A removed page is never shown again: the new current page takes its place at once, with no
// blank image that would hand the LCD to another applet, or the blank image when no page is left.
TEST_F(LcdAppletTest, RemovingTheShownPageShowsTheCurrentOneOrNothing) {
  ASSERT_EQ(S_OK, Initialize(applet));
  // Page 0 gets a half-full bar and page 1 a full one, so the count of lit pixels tells which page
  // was sent: 800 for page 1, fewer but not zero for page 0.
  applet.SetProgressPos(applet.AddProgressBar(1), 50.0f);
  ASSERT_EQ(2, applet.AddPage());
  ASSERT_EQ(1, applet.SelectPage(1));
  applet.SetProgressPos(applet.AddProgressBar(1), 100.0f);
  ASSERT_EQ(1, applet.ShowPage(1));
  applet.Update();
  ASSERT_EQ(160 * 5, CountLitPixels(*service.LastBitmap()));

  service.ClearCalls();
  EXPECT_EQ(1, applet.RemovePage(1));
  // RemovePage itself sends nothing; the change reaches the LCD with the next Update.
  EXPECT_TRUE(service.Calls().empty()) << service.Transcript();
  applet.Update();
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap)) << service.Transcript();
  EXPECT_EQ(128u, service.LastCall(Call::kUpdateBitmap)->priority);
  const int half = CountLitPixels(*service.LastBitmap());
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 160 * 5) << "page 0, half full, is shown";

  service.ClearCalls();
  EXPECT_EQ(0, applet.RemovePage(0));
  applet.Update();
  applet.Update();
  // Two updates but one image: the blank one goes out once, at priority 0, and the second update
  // has nothing more to send.
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap)) << service.Transcript();
  EXPECT_EQ(0u, service.LastCall(Call::kUpdateBitmap)->priority);
  EXPECT_EQ(0, CountLitPixels(*service.LastBitmap()));
}

// Every block the page and its controls took is given back, whether it was shown or not.
TEST_F(LcdAppletTest, RemovedPageIsDestroyedWithItsControls) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "not shown");
    LcdApplet a;
    ASSERT_EQ(S_OK, Initialize(a));
    // The first update comes before the count, so that blocks taken for the connection are already
    // in it and do not look like a leak of the page.
    a.Update();
    const std::size_t before = LiveHeapBlocks();
    ASSERT_EQ(2, a.AddPage());
    // The shown case relies on ShowPage making the page current too: controls put on page 0 would
    // outlive RemovePage(1) and upset the final count.
    ASSERT_EQ(1, shown ? a.ShowPage(1) : a.SelectPage(1));
    a.SetText(a.AddTextControl(1, 0, 0, 80), L"static");
    a.SetText(a.AddTextControl(0, 0, 0, 40), L"a streaming text too long to fit");
    a.AddProgressBar(1);
    a.AddBitmapControl();
    a.Update();
    // At least five new blocks, as many as the page and its four controls; without this check a
    // counter that saw nothing would pass the test.
    ASSERT_GT(LiveHeapBlocks(), before + 4);
    EXPECT_EQ(1, a.RemovePage(1));
    EXPECT_EQ(before, LiveHeapBlocks());
  }
}

// A button held while the shown page is removed is never released outside an Update: it stays
// the same press on the page shown by the next Update (a successor, or a page added and shown),
// or, with none shown, that Update reports it released. Each pass letter: T triggered, P pressed,
// R released, - none; the button is held for five passes, then lifted.
TEST_F(LcdAppletTest, ButtonHeldAcrossTheRemovalOfTheShownPageIsOnePress) {
  const auto removeEveryPage = [](LcdApplet& a) {
    while (a.GetPageCount() > 0) a.RemovePage(0);
  };
  const auto rebuild = [removeEveryPage](LcdApplet& a) {
    removeEveryPage(a);
    a.AddPages(2);
    a.ShowPage(0);
  };
  const struct {
    const char* how;
    std::function<void(LcdApplet&)> change;
    bool onEveryTrigger;  // else once, after the first pass
    const char* passes;
  } cases[] = {
      {"removed, none left", removeEveryPage, false, "TR-----"},
      {"removed, its successor shown", [](LcdApplet& a) { a.RemovePage(1); }, false, "TPPPPR-"},
      {"removed, a page added and shown", rebuild, false, "TPPPPR-"},
      {"every page rebuilt whenever the button triggers", rebuild, true, "TPPPPR-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    LcdApplet a;
    ASSERT_EQ(S_OK, Initialize(a));
    ASSERT_EQ(2, a.AddPage());
    ASSERT_EQ(1, a.ShowPage(1));
    std::string passes;
    for (int pass = 0; pass < 7; ++pass) {
      if (pass > 0 && (c.onEveryTrigger ? a.IsButtonTriggered(0) != 0 : pass == 1)) {
        const BOOL pressed = a.IsButtonPressed(0), released = a.IsButtonReleased(0);
        c.change(a);
        EXPECT_EQ(pressed, a.IsButtonPressed(0)) << "changed outside an Update";
        EXPECT_EQ(released, a.IsButtonReleased(0)) << "changed outside an Update";
      }
      service.SetButtons(pass < 5 ? uint32_t{kSoftButton0} : 0u);
      a.Update();
      passes += a.IsButtonTriggered(0)  ? 'T'
                : a.IsButtonReleased(0) ? 'R'
                : a.IsButtonPressed(0)  ? 'P'
                                        : '-';
    }
    EXPECT_EQ(c.passes, passes);
  }
}

// With priority 0 the device stays open but is no longer read: the button held then is
// reported released by the next Update, and pressed afresh once images go out again.
TEST_F(LcdAppletTest, ButtonHeldWhenPriorityZeroStopsTheReadingIsReleased) {
  ASSERT_EQ(S_OK, Initialize(applet));
  UpdateWith(kSoftButton0);
  ASSERT_TRUE(applet.IsButtonPressed(0));
  applet.SetScreenPriority(0);
  applet.Update();
  EXPECT_TRUE(applet.IsOpened());
  EXPECT_FALSE(applet.IsButtonPressed(0));
  EXPECT_TRUE(applet.IsButtonReleased(0));
  applet.SetScreenPriority(128);
  applet.Update();
  // The scripted button was never let go, but its release has been reported, so the first read
  // after the pause counts as a new press.
  EXPECT_TRUE(applet.IsButtonTriggered(0)) << "still held when the reading resumes";
}

// The device output goes first: the release of a button held at destruction reaches the shown
// page while it lives. Under the other order the page's freed memory is poisoned and the call
// on it ends this program here.
TEST_F(LcdAppletTest, DestroyingTheAppletWithAButtonHeldReleasesItOnTheLivePage) {
  {
    LcdApplet a;
    ASSERT_EQ(S_OK, Initialize(a));
    a.AddTextControl(1, 0, 0, 80);
    service.SetButtons(kSoftButton3);
    a.Update();
    ASSERT_TRUE(a.IsButtonPressed(3));
  }
  EXPECT_EQ(1, service.CountCalls(Call::kClose)) << service.Transcript();
  EXPECT_EQ(0, service.OpenDeviceCount());
  // The fixture's own applet is not initialised in this test, so it holds no use that would keep
  // the library running.
  EXPECT_FALSE(service.IsInitialized());
}

TEST_F(LcdAppletTest, RemovingAPageThatIsNotShownLeavesTheLcdAlone) {
  ASSERT_EQ(S_OK, Initialize(applet));
  ASSERT_EQ(2, applet.AddPage());
  applet.Update();
  service.ClearCalls();
  EXPECT_EQ(1, applet.RemovePage(1));
  EXPECT_TRUE(service.Calls().empty()) << service.Transcript();
  // Page 0 was the shown page throughout, so its normal image follows, not a blank one at priority
  // 0.
  applet.Update();
  ASSERT_EQ(1, service.CountCalls(Call::kUpdateBitmap));
  EXPECT_EQ(128u, service.LastCall(Call::kUpdateBitmap)->priority);
}

TEST_F(LcdAppletTest, RemovingTheLastPageLeavesNoCurrentPage) {
  ASSERT_EQ(S_OK, Initialize(applet));
  const LcdControlHandle text = applet.AddTextControl(1, 0, 0, 80);
  ASSERT_NE(0u, text);
  EXPECT_EQ(0, applet.RemovePage(0));
  EXPECT_EQ(0u, applet.AddTextControl(1, 0, 0, 80));
  // The handle outlived its control, which went with the page. With no current page the lookup
  // must fail before anything reaches the destroyed control.
  EXPECT_EQ(E_FAIL, applet.SetText(text, L"x"));
  EXPECT_EQ(E_FAIL, applet.SetOrigin(text, 0, 0));
}

// Initialize and the first Update each take a use of the client library when they succeed;
// destruction gives back every use taken, so the library is shut down when the applet goes.
TEST_F(LcdAppletTest, DestructionReleasesEveryUseOfTheLibrary) {
  // The inits column counts attempts, failed ones included; deinits counts the uses given back.
  // When both calls succeed there is still one of each, as the second use finds the library
  // already started. In the third case the attempts are two, but one succeeded, so one is given
  // back.
  const struct {
    const char* how;
    int failingInits;
    bool update;
    int inits, deinits;
  } cases[] = {
      {"initialised, never updated", 0, false, 1, 1},
      {"initialised and updated", 0, true, 1, 1},
      {"first Initialize failed, first Update succeeded", 1, true, 2, 1},
      {"both failed", 2, true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // A service of its own for each case, so the counts start at zero.
    LcdScriptedService scripted;
    scripted.Install();
    if (c.failingInits > 0) scripted.QueueStatus(Call::kInit, kLcdBadAddress, c.failingInits);
    {
      // The inner scope destroys the applet before the counts are read and while its service still
      // exists.
      LcdApplet a;
      Initialize(a);
      if (c.update) a.Update();
    }
    EXPECT_EQ(c.inits, scripted.CountCalls(Call::kInit)) << scripted.Transcript();
    EXPECT_EQ(c.deinits, scripted.CountCalls(Call::kDeInit)) << scripted.Transcript();
    EXPECT_FALSE(scripted.IsInitialized());
    EXPECT_EQ(0, scripted.OpenConnectionCount());
  }
}

TEST_F(LcdAppletTest, AppletWhoseFirstUpdateFailsStaysDead) {
  // One failure is for Initialize and one for the first Update. A third attempt would succeed, so
  // the empty call list shows that later updates do not try again.
  service.QueueStatus(Call::kInit, kLcdBadAddress, 2);
  EXPECT_EQ(E_FAIL, Initialize(applet));
  applet.Update();
  service.ClearCalls();
  applet.Update();
  applet.Update();
  EXPECT_TRUE(service.Calls().empty()) << service.Transcript();
  EXPECT_FALSE(applet.IsOpened());
}

}  // namespace
