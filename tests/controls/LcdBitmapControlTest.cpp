// The bitmap control: what part of the bitmap it copies, where, and with which operation.
#include <gtest/gtest.h>

#include "controls/LcdBitmapControl.h"
#include "tests/support/DcState.h"
#include "tests/support/FramePattern.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestBitmaps.h"
#include "tests/support/TestCanvas.h"

namespace {

constexpr int kSourceWidth = 64;
constexpr int kSourceHeight = 32;

// Irregular enough that a copy from the wrong place cannot match it.
bool SourceLit(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || y == 9; }

class LcdBitmapControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = MakeTestBitmap(kSourceWidth, kSourceHeight, SourceLit);
    ASSERT_NE(source, nullptr);
    control.Initialize();
    control.SetOrigin(20, 5);
    control.SetSize(16, 16);
    control.SetBitmap(source);
  }
  void TearDown() override { DeleteObject(source); }

  // Draws on a canvas that is all lit when white is set, else black.
  const DeviceBitmap& Draw(bool white = false) {
    target.Canvas().Clear();
    if (white) target.FillLit();
    target.Draw(control);
    return target.Frame();
  }

  static bool InControl(int x, int y) { return x >= 20 && x < 36 && y >= 5 && y < 21; }

  TestCanvas target;
  LcdBitmapControl control;
  HBITMAP source = nullptr;
};

TEST_F(LcdBitmapControlTest, CopiesTheTopLeftOfTheBitmapIntoItsRectangle) {
  EXPECT_TRUE(FrameMatchesPattern(
      Draw(), [](int x, int y) { return InControl(x, y) && SourceLit(x - 20, y - 5); }));
}

// The source starts at the content offset and the group moves the picture by it as well, so
// the strip the offset opens inside the rectangle stays as it was.
TEST_F(LcdBitmapControlTest, ContentOffsetMovesSourceAndPlacementAlike) {
  control.SetContentOffset(3, 2);
  EXPECT_TRUE(FrameMatchesPattern(Draw(true), [](int x, int y) {
    if (!InControl(x, y)) return true;
    if (x < 23 || y < 7) return true;
    return SourceLit(x - 20, y - 5);
  }));
}

TEST_F(LcdBitmapControlTest, PassesOtherRasterOperationsToTheBlit) {
  struct Case {
    DWORD operation;
    bool white;
    bool (*inside)(int x, int y);
  };
  const Case cases[] = {
      {NOTSRCCOPY, false, [](int x, int y) { return !SourceLit(x, y); }},
      {SRCINVERT, true, [](int x, int y) { return !SourceLit(x, y); }},
      {SRCAND, true, [](int x, int y) { return SourceLit(x, y); }},
      {SRCPAINT, false, [](int x, int y) { return SourceLit(x, y); }},
      {BLACKNESS, true, [](int, int) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    control.SetRasterOperation(c.operation);
    EXPECT_TRUE(FrameMatchesPattern(Draw(c.white), [&](int x, int y) {
      return InControl(x, y) ? c.inside(x - 20, y - 5) : c.white;
    }));
  }
}

TEST_F(LcdBitmapControlTest, NoBitmapOrNoSizeLeavesTheCanvasAlone) {
  control.SetBitmap(nullptr);
  EXPECT_TRUE(FrameMatchesPattern(Draw(true), [](int, int) { return true; }));
  control.SetBitmap(source);
  control.SetSize(0, 0);
  EXPECT_TRUE(FrameMatchesPattern(Draw(), [](int, int) { return false; }));
}

TEST_F(LcdBitmapControlTest, DrawingLeavesTheDeviceContextAsItWas) {
  EXPECT_TRUE(DrawKeepsDcState(control, target.Canvas()));
  control.SetBitmap(nullptr);
  EXPECT_TRUE(DrawKeepsDcState(control, target.Canvas()));
}

// A picture to recognise: a rim, a diagonal and a filled disc.
bool PictureLit(int x, int y) {
  const int dx = x - 34, dy = y - 10;
  return x == 0 || y == 0 || x == 47 || y == 19 || x == y * 2 || dx * dx + dy * dy <= 30;
}

// Plain, cut by a smaller rectangle, with a content offset, and with other raster operations on
// black and on lit ground, against its reference.
TEST_F(LcdBitmapControlTest, MatchesItsReferenceFrame) {
  HBITMAP picture = MakeTestBitmap(48, 20, PictureLit);
  ASSERT_NE(picture, nullptr);
  const struct {
    int x, y, width, height;
    POINT offset;
    DWORD operation;
  } placed[] = {{2, 1, 48, 20, {0, 0}, SRCCOPY},     {56, 1, 30, 12, {0, 0}, SRCCOPY},
                {100, 1, 48, 20, {6, 3}, SRCCOPY},   {2, 22, 48, 20, {0, 0}, NOTSRCCOPY},
                {56, 22, 48, 20, {0, 0}, SRCINVERT}, {108, 22, 48, 20, {0, 0}, SRCAND}};
  target.Canvas().Clear();
  target.Canvas().FillRectangle(56, 22, kLcdWidth - 56, kLcdHeight - 22);
  for (const auto& p : placed) {
    LcdBitmapControl bitmap;
    bitmap.Initialize();
    bitmap.SetOrigin(p.x, p.y);
    bitmap.SetSize(p.width, p.height);
    bitmap.SetContentOffset(p.offset.x, p.offset.y);
    bitmap.SetBitmap(picture);
    bitmap.SetRasterOperation(p.operation);
    target.Draw(bitmap);
  }
  EXPECT_TRUE(MatchesReferenceFrame(target.Frame(), "tests/controls/frames/bitmap"));
  DeleteObject(picture);
}

}  // namespace
