// The icon control: its mask, its draw size and the cut at its edges.
#include <gtest/gtest.h>

#include <utility>

#include "controls/LcdGroup.h"
#include "controls/LcdIconControl.h"
#include "tests/support/DcState.h"
#include "tests/support/FramePattern.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/LitPixels.h"
#include "tests/support/TestBitmaps.h"
#include "tests/support/TestCanvas.h"

namespace {

constexpr int kIconSize = 32;

// Opaque in the top-left 24 x 24, where it is a checkerboard of 4-pixel squares.
bool IconOpaque(int x, int y) { return x < 24 && y < 24; }
bool IconLit(int x, int y) { return (x / 4 + y / 4) % 2 == 0; }

class LcdIconControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    icon = MakeTestIcon(kIconSize, kIconSize, IconOpaque, IconLit);
    ASSERT_NE(icon, nullptr);
    control.Initialize();
    control.SetOrigin(40, 6);
    control.SetSize(kIconSize, kIconSize);
    control.SetIcon(icon, kIconSize, kIconSize);
  }
  void TearDown() override { DestroyIcon(icon); }

  const DeviceBitmap& Draw(bool white) {
    target.Canvas().Clear();
    if (white) target.FillLit();
    target.Draw(control);
    return target.Frame();
  }

  TestCanvas target;
  LcdIconControl control;
  HICON icon = nullptr;
};

// On black and on white: the opaque part shows the icon's own pixels, the rest shows the canvas.
TEST_F(LcdIconControlTest, MaskLetsTheCanvasShowThrough) {
  for (const bool white : {false, true}) {
    SCOPED_TRACE(white ? "on white" : "on black");
    EXPECT_TRUE(FrameMatchesPattern(Draw(white), [&](int x, int y) {
      const int ix = x - 40, iy = y - 6;
      const bool inIcon = ix >= 0 && ix < kIconSize && iy >= 0 && iy < kIconSize;
      return inIcon && IconOpaque(ix, iy) ? IconLit(ix, iy) : white;
    }));
  }
}

TEST_F(LcdIconControlTest, LargerDrawSizeIsCutAtTheControlsEdges) {
  control.SetSize(16, 16);
  EXPECT_TRUE(FrameMatchesPattern(Draw(false), [](int x, int y) {
    const int ix = x - 40, iy = y - 6;
    return ix >= 0 && ix < 16 && iy >= 0 && iy < 16 && IconLit(ix, iy);
  }));
}

// A draw size that differs from the icon's own stretches it.
TEST_F(LcdIconControlTest, DrawsAtItsDrawSize) {
  control.SetIcon(icon, 16, 16);
  const DeviceBitmap& image = Draw(false);
  const RECT bounds = LitBounds(image);
  EXPECT_EQ(bounds.left, 40);
  EXPECT_EQ(bounds.top, 6);
  EXPECT_LE(bounds.right, 40 + 12);
  EXPECT_LE(bounds.bottom, 6 + 12);
  EXPECT_GT(CountLitPixels(image), 0);
}

TEST_F(LcdIconControlTest, NoIconLeavesTheCanvasAlone) {
  LcdIconControl empty;
  empty.Initialize();
  empty.SetOrigin(0, 0);
  empty.SetSize(kLcdWidth, kLcdHeight);
  target.Canvas().FillRectangle(10, 10, 20, 5);
  target.Draw(empty);
  const DeviceBitmap& image = target.Frame();
  EXPECT_EQ(CountLitPixels(image), 100);
  EXPECT_EQ(CountLitPixels(image, RECT{10, 10, 30, 15}), 100);
}

// With or without an icon, the background mode comes back as it was, whichever it was.
TEST_F(LcdIconControlTest, DrawingLeavesTheDeviceContextAsItWas) {
  for (const int mode : {OPAQUE, TRANSPARENT}) {
    SetBkMode(target.Dc(), mode);
    EXPECT_TRUE(DrawKeepsDcState(control, target.Canvas())) << mode;
    LcdIconControl empty;
    EXPECT_TRUE(DrawKeepsDcState(empty, target.Canvas())) << mode;
  }
}

// A small aircraft, white with a black rim that the mask keeps, drawn twice its size on black
// and on white.
TEST_F(LcdIconControlTest, MatchesItsReferenceFrame) {
  static const char* const kAircraft[] = {
      ".......##.......", ".......##.......", ".......##.......", "......####......",
      ".....######.....", "...##########...", ".##############.", "################",
      ".......##.......", ".......##.......", ".......##.......", ".......##.......",
      ".....######.....", "....########....", ".......##.......", "................"};
  const auto body = [](int x, int y) {
    return x >= 0 && x < 16 && y >= 0 && y < 16 && kAircraft[y][x] == '#';
  };
  const auto rim = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (body(x + dx, y + dy)) return true;
      }
    }
    return false;
  };
  HICON aircraft = MakeTestIcon(16, 16, rim, body);
  ASSERT_NE(aircraft, nullptr);
  LcdIconControl onBlack, onWhite;
  LcdGroup page;
  for (auto [control, x] : {std::pair{&onBlack, 36}, std::pair{&onWhite, 100}}) {
    control->Initialize();
    control->SetOrigin(x, 5);
    control->SetSize(32, 32);
    control->SetIcon(aircraft, 32, 32);
    page.AddControl(control);
  }
  target.Canvas().FillRectangle(84, 0, 76, kLcdHeight);
  page.OnDraw(target.Canvas());
  const DeviceBitmap& image = target.Frame();
  EXPECT_TRUE(IsLitAt(image, 100, 5)) << "the transparent corner shows the white under it";
  EXPECT_FALSE(IsLitAt(image, 36, 5));
  EXPECT_TRUE(MatchesReferenceFrame(image, "tests/controls/frames/icon"));
  DestroyIcon(aircraft);
}

}  // namespace
