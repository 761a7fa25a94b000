// The animated bitmap: its frames, their interval and the wrap of the strip and of the clock.
#include <gtest/gtest.h>

#include "controls/LcdAnimatedBitmap.h"
#include "tests/support/DcState.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestBitmaps.h"
#include "tests/support/TestCanvas.h"
#include "tests/support/TestClock.h"

namespace {

constexpr int kFrameWidth = 16;
constexpr int kStripWidth = 100;  // six whole frames and four columns left over
constexpr int kStripHeight = 16;
constexpr DWORD kStart = 5000;

// Frame k lights its row k, so the row that is lit tells which frame was drawn; the columns left
// over at the end light row 6.
bool StripLit(int x, int y) { return y == x / kFrameWidth; }

class LcdAnimatedBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strip = MakeTestBitmap(kStripWidth, kStripHeight, StripLit);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(animation.Initialize(), 0);
    animation.SetOrigin(30, 10);
    animation.SetSize(kFrameWidth, kStripHeight);
    animation.SetBitmap(strip);
    animation.SetFrameWidth(kFrameWidth);
  }
  void TearDown() override { DeleteObject(strip); }

  // The frame one draw shows, or -1 when the control drew nothing.
  int DrawnFrame() {
    const DeviceBitmap& image = Draw(animation);
    const int lit = CountLitPixels(image);
    if (lit == 0) return -1;
    const RECT bounds = LitBounds(image);
    EXPECT_EQ(lit, kFrameWidth) << "one whole row of one frame";
    EXPECT_EQ(bounds.left, 30);
    EXPECT_EQ(bounds.right, 30 + kFrameWidth);
    return bounds.top - 10;
  }

  // Moves the clock and passes the tick to the control, as the update pass does.
  void UpdateAt(DWORD tick) {
    clock.Set(tick);
    animation.OnUpdate(tick);
  }

  // An update, the draw that advances, and the frame the draw after it shows.
  int FrameAfterUpdateAt(DWORD tick) {
    UpdateAt(tick);
    DrawnFrame();
    return DrawnFrame();
  }

  const DeviceBitmap& Draw(LcdControl& control) {
    target.Canvas().Clear();
    target.Draw(control);
    return target.Frame();
  }

  TestClock clock{kStart};
  TestCanvas target;
  LcdAnimatedBitmap animation;
  HBITMAP strip = nullptr;
};

TEST_F(LcdAnimatedBitmapTest, CountsWholeFramesAndSpansTheStrip) {
  EXPECT_EQ(animation.GetContentSize().cx, kStripWidth);
  EXPECT_EQ(animation.GetContentSize().cy, kStripHeight);
  EXPECT_EQ(animation.GetSize().cx, kFrameWidth);
  // Six frames: 6 × 250 ms brings frame 0 back, so the leftover columns never show.
  EXPECT_EQ(DrawnFrame(), 0);
  for (int frame = 1; frame <= 8; ++frame) {
    EXPECT_EQ(FrameAfterUpdateAt(kStart + 250 * frame), frame % 6);
  }
}

// The frame drawn is the one current on entry; the advance shows in the next draw, and draws
// without an update do not advance again.
TEST_F(LcdAnimatedBitmapTest, AdvancesByWholeIntervalsAfterDrawing) {
  UpdateAt(kStart + 600);
  EXPECT_EQ(DrawnFrame(), 0);
  EXPECT_EQ(DrawnFrame(), 2);
  EXPECT_EQ(DrawnFrame(), 2);
  // The 100 ms left over at kStart + 600 count towards the next frame, due at kStart + 750.
  UpdateAt(kStart + 749);
  EXPECT_EQ(DrawnFrame(), 2);
  EXPECT_EQ(DrawnFrame(), 2);
  UpdateAt(kStart + 750);
  EXPECT_EQ(DrawnFrame(), 2);
  EXPECT_EQ(DrawnFrame(), 3);
}

// Frames change at a fixed interval whatever the spacing of the updates: the time beyond a
// frame's interval is kept for the next one.
TEST_F(LcdAnimatedBitmapTest, FrameChangesKeepTheirIntervalAtAnyUpdateSpacing) {
  const struct {
    DWORD spacing, total;
    int changes;
  } cases[] = {{200, 2000, 8}, {100, 2000, 8}, {300, 3000, 12}, {1000, 2000, 8}, {249, 2490, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "updates " << c.spacing << " ms apart");
    clock.Set(kStart);
    animation.ResetUpdate();
    UpdateAt(kStart);
    int changes = 0;
    int shown = DrawnFrame();
    for (DWORD t = c.spacing; t <= c.total; t += c.spacing) {
      UpdateAt(kStart + t);
      DrawnFrame();
      const int next = DrawnFrame();
      // Updates further apart than a frame pass several frames at once (fewer than six here).
      changes += (next - shown + 6) % 6;
      shown = next;
    }
    EXPECT_EQ(changes, c.changes);
  }
}

TEST_F(LcdAnimatedBitmapTest, WrapsToTheFirstFrames) {
  EXPECT_EQ(FrameAfterUpdateAt(kStart + 5 * 250), 5);
  EXPECT_EQ(FrameAfterUpdateAt(kStart + 5 * 250 + 3 * 250), 2);
}

TEST_F(LcdAnimatedBitmapTest, ElapsedTimeSurvivesTheWrapOfTheTickCounter) {
  clock.Set(0xFFFFFF00);
  animation.ResetUpdate();
  EXPECT_EQ(FrameAfterUpdateAt(0x00000100), 2);  // 512 ms later
}

TEST_F(LcdAnimatedBitmapTest, LongestPauseStillLandsOnTheRightFrame) {
  animation.SetFrameInterval(1);
  EXPECT_EQ(FrameAfterUpdateAt(kStart + 5), 5);
  // 0xFFFFFFFF steps from frame 5: 0xFFFFFFFF mod 6 is 3, so frame 2.
  EXPECT_EQ(FrameAfterUpdateAt(kStart + 5 + 0xFFFFFFFF), 2);
}

TEST_F(LcdAnimatedBitmapTest, ResetUpdateShowsTheFirstFrameAgain) {
  ASSERT_EQ(FrameAfterUpdateAt(kStart + 750), 3);
  animation.ResetUpdate();
  EXPECT_EQ(DrawnFrame(), 0);
}

// ResetUpdate keeps the elapsed time of the update before it, so the draw after it still
// advances by that time; the next update measures from the reset, never from a last tick moved
// past it (which would wrap the elapsed time and race through the frames).
TEST_F(LcdAnimatedBitmapTest, DrawAfterResetUpdateKeepsTheNextMeasurementSmall) {
  UpdateAt(kStart + 600);
  clock.Set(kStart + 610);
  animation.ResetUpdate();
  EXPECT_EQ(DrawnFrame(), 0);
  EXPECT_EQ(DrawnFrame(), 2) << "the 600 ms measured before the reset";
  UpdateAt(kStart + 626);
  EXPECT_EQ(DrawnFrame(), 2);
  EXPECT_EQ(DrawnFrame(), 2) << "16 ms after the reset no frame is due";
  UpdateAt(kStart + 610 + 250);
  DrawnFrame();
  EXPECT_EQ(DrawnFrame(), 3) << "one interval after the reset";
}

TEST_F(LcdAnimatedBitmapTest, ZeroIntervalIsRefused) {
  animation.SetFrameInterval(100);
  animation.SetFrameInterval(0);
  EXPECT_EQ(FrameAfterUpdateAt(kStart + 100), 1);
}

TEST_F(LcdAnimatedBitmapTest, InitializeRestoresTheDefaultInterval) {
  animation.SetFrameInterval(100);
  ASSERT_EQ(animation.Initialize(), 0);
  EXPECT_EQ(FrameAfterUpdateAt(kStart + 249), 0);
}

TEST_F(LcdAnimatedBitmapTest, WithoutFramesNothingIsDrawnOrAdvanced) {
  animation.SetFrameWidth(0);
  UpdateAt(kStart + 1000);
  EXPECT_EQ(DrawnFrame(), -1);

  LcdAnimatedBitmap early;
  early.Initialize();
  early.SetSize(kFrameWidth, kStripHeight);
  early.SetFrameWidth(kFrameWidth);
  early.SetBitmap(strip);
  EXPECT_EQ(CountLitPixels(Draw(early)), 0);
}

TEST_F(LcdAnimatedBitmapTest, FrameWidthOfSomethingNotABitmapGivesNoFrames) {
  HBITMAP gone = MakeTestBitmap(32, 16, StripLit);
  DeleteObject(gone);
  animation.SetBitmap(gone);
  animation.SetFrameWidth(kFrameWidth);
  EXPECT_EQ(DrawnFrame(), -1);
}

// A shorter strip set later: the frame index is brought inside it.
TEST_F(LcdAnimatedBitmapTest, NewFrameWidthKeepsTheFrameInsideTheStrip) {
  ASSERT_EQ(FrameAfterUpdateAt(kStart + 5 * 250), 5);
  animation.SetFrameWidth(2 * kFrameWidth);  // three frames of 32 columns
  // Frame 5 mod 3 = 2 starts at column 64: row 4 (columns 64..79) is lit.
  EXPECT_EQ(CountLitPixels(Draw(animation), RECT{30, 14, 46, 15}), kFrameWidth);
}

TEST_F(LcdAnimatedBitmapTest, DrawingLeavesTheDeviceContextAsItWas) {
  UpdateAt(kStart + 300);
  EXPECT_TRUE(DrawKeepsDcState(animation, target.Canvas()));
}

// Frame k of a readable strip: a rim and a bar that moves two columns a frame.
bool MovingBarLit(int x, int y) {
  const int frame = x / kFrameWidth, column = x % kFrameWidth;
  return y == 0 || y == kStripHeight - 1 || column == 0 || column == kFrameWidth - 1 ||
         (column >= 2 + frame * 2 && column < 4 + frame * 2 && y > 2 && y < kStripHeight - 3);
}

// Seven frames in a row: frames 0 to 5, then frame 0 again; against its reference.
TEST_F(LcdAnimatedBitmapTest, ItsFramesMatchTheirReferenceFrame) {
  HBITMAP readable = MakeTestBitmap(kStripWidth, kStripHeight, MovingBarLit);
  ASSERT_NE(readable, nullptr);
  animation.SetBitmap(readable);
  animation.SetFrameWidth(kFrameWidth);
  target.Canvas().Clear();
  for (int frame = 0; frame <= 6; ++frame) {
    if (frame > 0) {
      UpdateAt(kStart + 250 * frame);
      // The draw after an update advances; it goes off the canvas so that the next one shows.
      animation.SetOrigin(kLcdWidth, 0);
      target.Draw(animation);
    }
    animation.SetOrigin(4 + 22 * frame, 13);
    target.Draw(animation);
  }
  EXPECT_TRUE(
      MatchesReferenceFrame(target.Frame(), "tests/controls/frames/animated-bitmap-frames"));
  animation.SetBitmap(strip);
  DeleteObject(readable);
}

}  // namespace
