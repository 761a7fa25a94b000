// The screen: its lifetime, its canvas and how it draws its groups of controls.
#include "output/LcdScreen.h"

#include <gtest/gtest.h>

#include "controls/LcdProgressBar.h"

#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestClock.h"

namespace {

class LitBlock : public LcdControl {
 public:
  void OnDraw(LcdCanvas& canvas) override {
    const RECT own = {0, 0, GetWidth(), GetHeight()};
    FillRect(canvas.GetHdc(), &own, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void OnUpdate(DWORD tick) override { lastTick = tick; }
  DWORD lastTick = 0;
};

// A screen whose width cannot make a canvas, counting the Shutdown calls of the failure path.
class UnusableScreen : public LcdScreen {
 public:
  int GetWidth() override { return 0; }
  void Shutdown() override {
    ++shutdowns;
    LcdScreen::Shutdown();
  }
  int shutdowns = 0;
};

TEST(LcdScreen, NeverStartedLifetimeHasExpired) {
  LcdScreen screen;
  EXPECT_TRUE(screen.HasExpired());
  screen.Update(5000);
  EXPECT_TRUE(screen.HasExpired());
}

// Elapsed equal to the lifetime is not yet expired; one millisecond more is.
TEST(LcdScreen, ExpiresOneMillisecondAfterItsLifetime) {
  const struct {
    DWORD start, lifetime;
  } cases[] = {
      {50000, 1000}, {700, 0}, {0, 1000}, {0xFFFFFFFF - 255, 512}};  // the last wraps past 0
  for (const auto& c : cases) {
    TestClock clock(c.start);
    LcdScreen screen;
    screen.SetExpiration(c.lifetime);
    EXPECT_FALSE(screen.HasExpired()) << c.start;
    screen.Update(c.start + c.lifetime);
    EXPECT_FALSE(screen.HasExpired()) << c.start;
    screen.Update(c.start + c.lifetime + 1);
    EXPECT_TRUE(screen.HasExpired()) << c.start;
    // A new lifetime starts from the clock again.
    clock.Advance(c.lifetime + 1);
    screen.SetExpiration(c.lifetime);
    EXPECT_FALSE(screen.HasExpired()) << c.start;
  }
}

TEST(LcdScreen, EndlessLifetimeNeverExpires) {
  TestClock clock(1);
  LcdScreen screen;
  screen.SetExpiration(LcdScreen::kNeverExpires);
  for (DWORD tick : {DWORD{0}, DWORD{1}, DWORD{0x80000000}, DWORD{0xFFFFFFFF}}) {
    screen.Update(tick);
    EXPECT_FALSE(screen.HasExpired()) << tick;
  }
}

// The counter reads 0 once every 49.7 days; a lifetime started then is as good as any other.
TEST(LcdScreen, LifetimeStartedAtTickZeroRuns) {
  TestClock clock(0);
  LcdScreen screen;
  screen.SetExpiration(LcdScreen::kNeverExpires);
  EXPECT_FALSE(screen.HasExpired());
  screen.Update(123456);
  EXPECT_FALSE(screen.HasExpired());
}

TEST(LcdScreen, UpdateAdvancesEveryChild) {
  LitBlock shown, hidden;
  hidden.SetVisible(0);
  LcdScreen screen;
  screen.AddControl(&shown);
  screen.AddControl(&hidden);
  screen.Update(1234);
  EXPECT_EQ(shown.lastTick, 1234u);
  EXPECT_EQ(hidden.lastTick, 1234u);
}

TEST(LcdScreen, InitializeForcesTheLcdRectangle) {
  LcdScreen screen;
  screen.SetOrigin(5, 6);
  screen.SetSize(20, 30);
  ASSERT_EQ(screen.Initialize(), 0);
  EXPECT_EQ(screen.GetWidth(), kLcdWidth);
  EXPECT_EQ(screen.GetHeight(), kLcdHeight);
  EXPECT_EQ(screen.GetOrigin().x, 0);
  EXPECT_EQ(screen.GetOrigin().y, 0);
  ASSERT_NE(screen.GetBitmapInfo(), nullptr);
  EXPECT_EQ(screen.GetBitmapInfo()->bmiHeader.biWidth, kLcdWidth);
  EXPECT_EQ(screen.GetBitmapInfo()->bmiHeader.biHeight, -kLcdHeight);
  // Initializing again replaces the canvas and still draws.
  ASSERT_EQ(screen.Initialize(), 0);
  EXPECT_EQ(screen.Draw(), 0);
}

TEST(LcdScreen, DrawClearsThenDrawsTheVisibleChildren) {
  LcdScreen screen;
  ASSERT_EQ(screen.Initialize(), 0);
  LitBlock everything;
  everything.SetSize(kLcdWidth, kLcdHeight);
  screen.AddControl(&everything);
  ASSERT_EQ(screen.Draw(), 0);
  EXPECT_EQ(CountLitPixels(*screen.GetDeviceBitmap()), kLcdPixelCount);
  screen.RemoveControl(&everything);
  ASSERT_EQ(screen.Draw(), 0);
  EXPECT_EQ(CountLitPixels(*screen.GetDeviceBitmap()), 0) << FrameText(*screen.GetDeviceBitmap());
}

TEST(LcdScreen, DrawsWhetherItsOwnFlagIsSetOrNot) {
  LcdScreen screen;
  ASSERT_EQ(screen.Initialize(), 0);
  LitBlock block;
  block.SetOrigin(150, 40);
  block.SetSize(20, 20);
  screen.AddControl(&block);
  screen.LcdControl::SetVisible(0);
  ASSERT_EQ(screen.Draw(), 0);
  EXPECT_EQ(CountLitPixels(*screen.GetDeviceBitmap()), 10 * 3);
}

TEST(LcdScreen, DrawLeavesTheCanvasDcAsItWas) {
  struct PeekScreen : LcdScreen {
    HDC Dc() { return canvas_.GetHdc(); }
  } screen;
  ASSERT_EQ(screen.Initialize(), 0);
  LitBlock block;
  block.SetOrigin(10, 10);
  block.SetSize(5, 5);
  block.SetContentOffset(-1, -1);
  screen.AddControl(&block);
  // Between frames no drawing is open, so the DC holds its own bitmap again; the first frame
  // sets the colours once.
  ASSERT_EQ(screen.Draw(), 0);
  const DcState before = DcState::Capture(screen.Dc());
  ASSERT_EQ(screen.Draw(), 0);
  EXPECT_TRUE(SameDcState(before, DcState::Capture(screen.Dc())));
}

TEST(LcdScreen, UnusableCanvasFailsInitializeAndDraw) {
  UnusableScreen screen;
  EXPECT_EQ(screen.Initialize(), E_FAIL);
  EXPECT_EQ(screen.shutdowns, 1);
  EXPECT_EQ(screen.GetSize().cx, kLcdWidth);
  EXPECT_EQ(screen.Draw(), E_FAIL);
  EXPECT_EQ(screen.GetDeviceBitmap(), nullptr);
}

TEST(LcdScreen, DrawFailsBeforeInitializeAndAfterShutdown) {
  LcdScreen screen;
  EXPECT_EQ(screen.Draw(), E_FAIL);
  ASSERT_EQ(screen.Initialize(), 0);
  EXPECT_EQ(screen.Draw(), 0);
  screen.Shutdown();
  EXPECT_EQ(screen.Draw(), E_FAIL);
  EXPECT_EQ(screen.GetDeviceBitmap(), nullptr);
}

TEST(LcdScreen, SoftButtonsDoNothingOnAPlainScreen) {
  LcdScreen screen;
  ASSERT_EQ(screen.Initialize(), 0);
  screen.OnSoftButtonDown(1);
  screen.OnSoftButtonUp(8);
  EXPECT_EQ(screen.Draw(), 0);
}

// Groups in a screen: overlapping children in order, a nested group with a content offset, a
// hidden group, and a bar over a block; against its reference.
TEST(LcdScreen, GroupsMatchTheirReferenceFrame) {
  LitBlock back, front, nestedBlock, hiddenBlock;
  LcdProgressBar bar;
  const struct {
    LcdControl* control;
    int x, y, width, height;
  } placed[] = {{&back, 4, 4, 40, 20},
                {&front, 24, 14, 40, 20},
                {&nestedBlock, 80, 6, 30, 30},
                {&hiddenBlock, 120, 4, 30, 30},
                {&bar, 70, 30, 86, 9}};
  for (const auto& p : placed) {
    p.control->SetOrigin(p.x, p.y);
    p.control->SetSize(p.width, p.height);
  }
  nestedBlock.SetContentOffset(8, 6);  // moves the picture and opens a dark strip
  bar.Initialize();
  bar.SetProgressStyle(static_cast<int>(LcdProgressStyle::Filled));
  bar.SetPos(40);
  LcdGroup overlap, nested, hidden;
  overlap.AddControl(&back);
  overlap.AddControl(&front);
  nested.AddControl(&nestedBlock);
  hidden.AddControl(&hiddenBlock);
  hidden.SetVisible(FALSE);
  LcdScreen screen;
  ASSERT_EQ(screen.Initialize(), 0);
  for (LcdControl* child : {static_cast<LcdControl*>(&overlap), static_cast<LcdControl*>(&nested),
                            static_cast<LcdControl*>(&hidden), static_cast<LcdControl*>(&bar)}) {
    screen.AddControl(child);
  }
  ASSERT_EQ(screen.Draw(), 0);
  EXPECT_TRUE(
      MatchesReferenceFrame(*screen.GetDeviceBitmap(), "tests/output/frames/screen-groups"));
}

}  // namespace
