#include <gtest/gtest.h>

#include "controls/LcdBitmapControl.h"
#include "tests/support/DcState.h"
#include "tests/support/FramePattern.h"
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

}  // namespace
