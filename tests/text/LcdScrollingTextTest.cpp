// The scrolling text: its delays, speed and directions, in exact steps of a test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestCanvas.h"
#include "tests/support/TestClock.h"
#include "text/LcdScrollingText.h"

namespace {

constexpr DWORD kStart = 10000;
constexpr int kBoxX = 10;
constexpr int kBoxY = 12;
constexpr int kBoxWidth = 100;
constexpr int kBoxHeight = 16;
const wchar_t kLongText[] = L"Altitude 12500 ft, heading 270, Mach 0.82, fuel 4200 kg";

class LcdScrollingTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(text.Initialize(), 0);
    text.SetOrigin(kBoxX, kBoxY);
    text.SetSize(kBoxWidth, kBoxHeight);
    text.SetText(kLongText);
  }

  // One pass of the update cycle at tick: update, then draw.
  const DeviceBitmap& PassAt(DWORD tick) {
    clock.Set(tick);
    text.OnUpdate(tick);
    return Draw();
  }

  const DeviceBitmap& Draw(bool lit = false) {
    target.Canvas().Clear();
    if (lit) target.FillLit();
    target.Draw(text);
    return target.Frame();
  }

  int OffsetX() { return text.GetContentOffset().x; }
  int OffsetY() { return text.GetContentOffset().y; }

  // Passes at kStart until scrolling begins: the measuring draw, then one just past the delay.
  void StartScrolling() {
    PassAt(kStart);
    PassAt(kStart + 1000);
    ASSERT_EQ(OffsetX(), 0) << "not before the start delay has passed";
    PassAt(kStart + 1001);
  }

  TestClock clock{kStart};
  TestCanvas target;
  LcdScrollingText text;
};

TEST_F(LcdScrollingTextTest, MeasuresHowFarALongLineMustMove) {
  PassAt(kStart);
  const SIZE line = text.GetSingleLineExtent();
  ASSERT_GT(line.cx, kBoxWidth + 40) << "the test needs a text well wider than the box";
  EXPECT_EQ(text.GetContentSize().cx, line.cx);
  EXPECT_EQ(text.GetContentSize().cy, line.cy);
}

// After the start delay the line moves left at 20 pixels a second, fractions carried between
// passes, and stops with its end at the right edge of the box.
TEST_F(LcdScrollingTextTest, ScrollsLeftAtItsSpeedThenHoldsAndStartsOver) {
  StartScrolling();
  const DWORD t = kStart + 1001;
  const int distance = text.GetSingleLineExtent().cx - kBoxWidth;
  PassAt(t + 500);
  EXPECT_EQ(OffsetX(), -10);
  PassAt(t + 525);
  EXPECT_EQ(OffsetX(), -10);
  PassAt(t + 550);
  EXPECT_EQ(OffsetX(), -11);
  PassAt(t + 550 + 50 * 1000);  // a long pause is clamped at the end
  EXPECT_EQ(OffsetX(), -distance);
  const DWORD end = t + 550 + 50 * 1000;
  PassAt(end + 1000);
  EXPECT_EQ(OffsetX(), -distance) << "held for the end delay";
  PassAt(end + 1001);
  EXPECT_EQ(OffsetX(), 0) << "repeats from the start";
  EXPECT_FALSE(text.IsScrollingDone());
  PassAt(end + 1001 + 1000);
  EXPECT_EQ(OffsetX(), 0) << "and waits the start delay again";
  PassAt(end + 1001 + 1001);
  PassAt(end + 1001 + 1001 + 1000);
  EXPECT_EQ(OffsetX(), -20);
}

// What is drawn follows the offset: the frame at offset -s is the frame at 0 moved left by s.
TEST_F(LcdScrollingTextTest, PixelsMoveWithTheOffset) {
  const DeviceBitmap still = PassAt(kStart);
  ASSERT_GT(CountLitPixels(still), 0);
  EXPECT_EQ(CountLitPixels(still, RECT{0, 0, kBoxX, kLcdHeight}), 0);
  EXPECT_EQ(CountLitPixels(still, RECT{kBoxX + kBoxWidth, 0, kLcdWidth, kLcdHeight}), 0);
  PassAt(kStart + 1001);
  const DeviceBitmap moved = PassAt(kStart + 1001 + 1500);
  ASSERT_EQ(OffsetX(), -30);
  for (int y = kBoxY; y < kBoxY + kBoxHeight; ++y) {
    for (int x = kBoxX; x < kBoxX + kBoxWidth - 30; ++x) {
      ASSERT_EQ(IsLitAt(moved, x, y), IsLitAt(still, x + 30, y))
          << x << ", " << y << "\n"
          << FrameText(still) << FrameText(moved);
    }
  }
}

TEST_F(LcdScrollingTextTest, OwnDelaysAndSpeedAreKept) {
  text.SetStartDelay(300);
  text.SetEndDelay(50);
  text.SetSpeed(100);
  PassAt(kStart);
  PassAt(kStart + 301);
  PassAt(kStart + 301 + 100);
  EXPECT_EQ(OffsetX(), -10);
  PassAt(kStart + 301 + 100000);
  const int distance = text.GetSingleLineExtent().cx - kBoxWidth;
  EXPECT_EQ(OffsetX(), -distance);
  PassAt(kStart + 301 + 100000 + 51);
  EXPECT_EQ(OffsetX(), 0);
}

TEST_F(LcdScrollingTextTest, WithoutRepeatItStopsAtTheEnd) {
  text.SetRepeat(FALSE);
  StartScrolling();
  PassAt(kStart + 1001 + 60000);
  const int end = OffsetX();
  EXPECT_LT(end, 0);
  EXPECT_FALSE(text.IsScrollingDone());
  PassAt(kStart + 1001 + 60000 + 1001);
  EXPECT_TRUE(text.IsScrollingDone());
  PassAt(kStart + 1001 + 200000);
  EXPECT_EQ(OffsetX(), end);
  EXPECT_TRUE(text.IsScrollingDone());
  text.ResetUpdate();
  EXPECT_FALSE(text.IsScrollingDone());
  EXPECT_EQ(OffsetX(), 0);
}

// A text that fits reaches its end at once without moving, and keeps the whole box to be
// aligned in.
TEST_F(LcdScrollingTextTest, TextThatFitsNeverMoves) {
  text.SetText(L"Cap");
  text.SetAlignment(DT_RIGHT);
  text.SetRepeat(FALSE);
  const DeviceBitmap& first = PassAt(kStart);
  EXPECT_EQ(text.GetContentSize().cx, kBoxWidth);
  const RECT bounds = LitBounds(first);
  EXPECT_GT(bounds.left, kBoxX + kBoxWidth / 2);
  EXPECT_GE(bounds.right, kBoxX + kBoxWidth - 3);
  PassAt(kStart + 1001);
  PassAt(kStart + 1002);
  EXPECT_FALSE(text.IsScrollingDone());
  PassAt(kStart + 1002 + 1001);
  EXPECT_TRUE(text.IsScrollingDone());
  EXPECT_EQ(OffsetX(), 0);
}

TEST_F(LcdScrollingTextTest, VerticalWrapsAndScrollsUpByTheWrappedOverhang) {
  text.SetSize(kBoxWidth, 14);
  text.SetScrollDirection(static_cast<int>(LcdScrollDirection::Vertical));
  EXPECT_EQ(text.GetScrollDirection(), 1);
  PassAt(kStart);
  const SIZE wrapped = text.GetWrappedExtent();
  ASSERT_GT(wrapped.cy, 2 * 14) << "the test needs three lines or more";
  EXPECT_LE(wrapped.cx, kBoxWidth);
  EXPECT_EQ(text.GetContentSize().cx, wrapped.cx);
  EXPECT_EQ(text.GetContentSize().cy, wrapped.cy);
  EXPECT_EQ(text.GetSingleLineExtent().cy, wrapped.cy) << "word wrap is on for both";
  PassAt(kStart + 1001);
  PassAt(kStart + 1001 + 500);
  EXPECT_EQ(OffsetY(), -10);
  EXPECT_EQ(OffsetX(), 0);
  PassAt(kStart + 1001 + 60000);
  EXPECT_EQ(OffsetY(), -(wrapped.cy - 14));
}

TEST_F(LcdScrollingTextTest, DirectionChangeRestarts) {
  StartScrolling();
  PassAt(kStart + 1001 + 500);
  ASSERT_EQ(OffsetX(), -10);
  text.SetScrollDirection(7);
  EXPECT_EQ(OffsetX(), 0);
  EXPECT_EQ(text.GetScrollDirection(), 7);
  PassAt(kStart + 1001 + 1000);
  EXPECT_EQ(text.GetSingleLineExtent().cy, text.GetContentSize().cy) << "one line again";
  EXPECT_EQ(OffsetX(), 0) << "waits the start delay again";
}

TEST_F(LcdScrollingTextTest, OnlyADifferentTextRestarts) {
  StartScrolling();
  PassAt(kStart + 1001 + 500);
  text.SetLeftMargin(4);
  text.SetText(kLongText);
  EXPECT_EQ(OffsetX(), -10);
  EXPECT_EQ(text.GetLeftMargin(), 4);
  text.SetText(nullptr);
  EXPECT_EQ(OffsetX(), -10);
  text.SetText(L"Vitesse 250 kt, vario +1200 ft/min, reservoir 4200 kg, RPM 96 %");
  EXPECT_EQ(OffsetX(), 0);
  EXPECT_EQ(text.GetLeftMargin(), 0);
  PassAt(kStart + 1001 + 1500);
  EXPECT_EQ(OffsetX(), 0);
}

TEST_F(LcdScrollingTextTest, EmptyTextDrawsNothingAndStaysWaiting) {
  text.SetText(L"");
  text.SetBackgroundMode(OPAQUE);
  text.SetRepeat(FALSE);
  for (DWORD t = kStart; t < kStart + 10000; t += 500) {
    clock.Set(t);
    text.OnUpdate(t);
    ASSERT_EQ(CountLitPixels(Draw(true)), kLcdPixelCount);
  }
  EXPECT_FALSE(text.IsScrollingDone());
}

// The time of a pass is spent by its draw: a second draw before the next update stays put.
TEST_F(LcdScrollingTextTest, ExtraDrawWithoutUpdateDoesNotMoveAgain) {
  StartScrolling();
  PassAt(kStart + 1001 + 500);
  Draw();
  Draw();
  EXPECT_EQ(OffsetX(), -10);
}

// Scrolling starts on the first pass whose elapsed time is strictly greater than the start
// delay; the pass at exactly the delay still waits.
TEST_F(LcdScrollingTextTest, StartsOnlyAfterMoreThanTheStartDelay) {
  for (const DWORD delay : {DWORD{0}, DWORD{1000}, DWORD{4321}}) {
    SCOPED_TRACE(testing::Message() << "start delay " << delay);
    clock.Set(kStart);
    text.SetStartDelay(delay);
    text.ResetUpdate();
    PassAt(kStart + delay);
    PassAt(kStart + delay + 1000);
    EXPECT_EQ(OffsetX(), 0) << "the pass at the delay itself must not start the scroll";
    PassAt(kStart + delay + 2000);
    EXPECT_EQ(OffsetX(), -20) << "moving for one second since the pass that started it";
  }
}

TEST_F(LcdScrollingTextTest, ElapsedTimeSurvivesTheWrapOfTheTickCounter) {
  clock.Set(0xFFFFFE00);
  text.ResetUpdate();
  PassAt(0xFFFFFE00);
  PassAt(0x00000300);  // 1280 ms later
  PassAt(0x00000300 + 500);
  EXPECT_EQ(OffsetX(), -10);
}

// The pass that measures after a restart shows the same picture as the passes after it: an
// inverted text is inverted once, whatever its background.
TEST_F(LcdScrollingTextTest, FirstFrameAfterARestartIsTheSteadyOne) {
  const struct {
    int backgroundMode;
    BOOL inverted;
    const wchar_t* text;
  } cases[] = {{TRANSPARENT, TRUE, kLongText},
               {TRANSPARENT, TRUE, L"Cap:"},
               {OPAQUE, TRUE, kLongText},
               {TRANSPARENT, FALSE, kLongText},
               {OPAQUE, FALSE, L"Cap:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "background " << c.backgroundMode << ", inverted "
                                    << c.inverted << ", \"" << c.text << "\"");
    text.SetBackgroundMode(c.backgroundMode);
    text.SetInverted(c.inverted);
    text.SetText(L"another text, so the next one restarts");
    text.SetText(c.text);
    const DeviceBitmap first = PassAt(kStart);
    const DeviceBitmap steady = PassAt(kStart);
    EXPECT_GT(CountLitPixels(first), 0) << FrameText(first);
    EXPECT_EQ(0, std::memcmp(first.pixels, steady.pixels, sizeof first.pixels))
        << "first:\n"
        << FrameText(first) << "then:\n"
        << FrameText(steady);
  }
}

TEST_F(LcdScrollingTextTest, DrawingLeavesTheDeviceContextAsItWas) {
  text.SetBackgroundMode(OPAQUE);
  text.SetInverted(TRUE);
  EXPECT_TRUE(DrawKeepsDcState(text, target.Canvas()));
}

// The steps of a scroll, each against its reference frame; a frame just outside the box shows
// where the text is cut.
TEST_F(LcdScrollingTextTest, EachStepMatchesItsReferenceFrame) {
  const auto reference = [&](const char* name) {
    const RECT around = {kBoxX - 2, kBoxY - 2, kBoxX + kBoxWidth + 2, kBoxY + kBoxHeight + 2};
    FrameRect(target.Dc(), &around, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return MatchesReferenceFrame(target.Frame(), std::string("tests/text/frames/") + name);
  };
  PassAt(kStart);
  EXPECT_TRUE(reference("scrolling-start"));
  PassAt(kStart + 1001);
  PassAt(kStart + 1001 + 2000);
  ASSERT_EQ(OffsetX(), -40);
  EXPECT_TRUE(reference("scrolling-mid"));
  PassAt(kStart + 1001 + 60000);
  ASSERT_EQ(OffsetX(), -(text.GetSingleLineExtent().cx - kBoxWidth));
  EXPECT_TRUE(reference("scrolling-end"));
}

TEST_F(LcdScrollingTextTest, VerticalStepMatchesItsReferenceFrame) {
  text.SetScrollDirection(static_cast<int>(LcdScrollDirection::Vertical));
  PassAt(kStart);
  PassAt(kStart + 1001);
  PassAt(kStart + 1001 + 500);
  ASSERT_EQ(OffsetY(), -10);
  const RECT around = {kBoxX - 2, kBoxY - 2, kBoxX + kBoxWidth + 2, kBoxY + kBoxHeight + 2};
  FrameRect(target.Dc(), &around, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(MatchesReferenceFrame(target.Frame(), "tests/text/frames/scrolling-vertical-mid"));
}

}  // namespace
