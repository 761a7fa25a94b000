// The progress bar: its styles column by column, its range and position, its scaling.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "controls/LcdGroup.h"
#include "controls/LcdProgressBar.h"
#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestCanvas.h"

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Row y of the frame from column 0 to width - 1 as '#' (lit) and '.' (dark).
std::string Row(const DeviceBitmap& image, int y, int width = kLcdWidth) {
  std::string row;
  for (int x = 0; x < width; ++x) row += IsLitAt(image, x, y) ? '#' : '.';
  return row;
}

// The same form built from inclusive column spans.
std::string Columns(const Spans& spans, int width = kLcdWidth) {
  // Both ends of a span must lie within 0 to width - 1, since row[x] is not bounds-checked;
  // overlapping spans do no harm. With width 5, {{0, 1}, {3, 3}} gives "##.#.".
  std::string row(width, '.');
  for (const auto& [first, last] : spans) {
    for (int x = first; x <= last; ++x) row[x] = '#';
  }
  return row;
}

// SetUp gives each test a bar 160 columns wide and 5 rows high with range 0 to 100 and position 0,
// but sets no style. Tests that depend on a style therefore choose it themselves before calling
// Draw.
class LcdProgressBarTest : public ::testing::Test {
 protected:
  // As the facade makes a bar.
  void SetUp() override {
    ASSERT_EQ(bar.Initialize(), 0);
    bar.SetOrigin(0, 0);
    bar.SetSize(kLcdWidth, 5);
    bar.SetRange(0, 100);
    bar.SetPos(0);
  }

  // Draws the bar on a canvas that is black, or all lit when lit is set.
  const DeviceBitmap& Draw(bool lit = false) {
    // Clearing first keeps pixels of an earlier Draw in the same test from being counted in the
    // next one.
    target.Canvas().Clear();
    if (lit) target.FillLit();
    target.Draw(bar);
    return target.Frame();
  }

  TestCanvas target;
  LcdProgressBar bar;
};

// The spans describe the finished row, frame included, so column 159 is listed even where the
// bar's content ends earlier. The name becomes the suffix of the test's name, so it must be unique
// and alphanumeric.
struct BarCase {
  const char* name;
  LcdProgressStyle style;
  float position;
  Spans middleRows;  // rows 1 to 3; rows 0 and 4 are checked for the style below
  Spans edgeRows;    // rows 0 and 4
};

const Spans kFullRow = {{0, 159}};

class LcdProgressBarColumns : public LcdProgressBarTest,
                              public ::testing::WithParamInterface<BarCase> {};

// Compares whole rows as strings, so a pixel too many fails as surely as one missing. Rows 0 and 4
// are the frame's top and bottom, rows 1 to 3 hold the content.
TEST_P(LcdProgressBarColumns, LightsTheColumnsOfItsStyleAndPosition) {
  const BarCase& c = GetParam();
  bar.SetProgressStyle(static_cast<int>(c.style));
  bar.SetPos(c.position);
  const DeviceBitmap& image = Draw();
  EXPECT_EQ(Row(image, 0), Columns(c.edgeRows)) << FrameText(image);
  EXPECT_EQ(Row(image, 4), Columns(c.edgeRows));
  for (int y = 1; y <= 3; ++y) {
    // Row 2 carries the dotted line, which middleRows does not describe;
    // DottedLineEndsJustLeftOfTheCursor checks that row.
    if (c.style == LcdProgressStyle::DottedCursor && y == 2) continue;
    EXPECT_EQ(Row(image, y), Columns(c.middleRows)) << "row " << y << "\n" << FrameText(image);
  }
  EXPECT_EQ(CountLitPixels(image, RECT{0, 5, kLcdWidth, kLcdHeight}), 0);
}

// Filled columns come from scaling 0..100 to 0..160: position 50 gives 80, so columns 0 to 79 are
// lit. The cursor is 5 columns wide and its left edge scales to 1..154: position 50 gives 77.5,
// cut to 77, so it covers 77 to 81. At 0 and 100 it touches the frame, which is why those spans
// read {0, 5} and {154, 159}.
INSTANTIATE_TEST_SUITE_P(
    Examples, LcdProgressBarColumns,
    ::testing::Values(
        BarCase{"Filled0", LcdProgressStyle::Filled, 0, {{0, 0}, {159, 159}}, kFullRow},
        BarCase{"Filled50", LcdProgressStyle::Filled, 50, {{0, 79}, {159, 159}}, kFullRow},
        BarCase{"Filled100", LcdProgressStyle::Filled, 100, kFullRow, kFullRow},
        BarCase{"Cursor0", LcdProgressStyle::Cursor, 0, {{0, 5}, {159, 159}}, kFullRow},
        BarCase{"Cursor50", LcdProgressStyle::Cursor, 50, {{0, 0}, {77, 81}, {159, 159}}, kFullRow},
        BarCase{"Cursor100", LcdProgressStyle::Cursor, 100, {{0, 0}, {154, 159}}, kFullRow},
        BarCase{"Dotted0", LcdProgressStyle::DottedCursor, 0, {{0, 5}, {159, 159}}, kFullRow},
        BarCase{"Dotted50",
                LcdProgressStyle::DottedCursor,
                50,
                {{0, 0}, {77, 81}, {159, 159}},
                kFullRow},
        BarCase{"Dotted100", LcdProgressStyle::DottedCursor, 100, {{0, 0}, {154, 159}}, kFullRow}),
    [](const auto& info) { return std::string(info.param.name); });

// The dotted line runs along row 2 from the left edge and ends just left of the cursor.
TEST_F(LcdProgressBarTest, DottedLineEndsJustLeftOfTheCursor) {
  struct Case {
    float position;
    int cursorLeft;
  };
  for (const Case& c : {Case{50, 77}, Case{100, 154}}) {
    bar.SetProgressStyle(static_cast<int>(LcdProgressStyle::DottedCursor));
    bar.SetPos(c.position);
    const DeviceBitmap& image = Draw();
    const std::string row = Row(image, 2);
    EXPECT_EQ(row.substr(c.cursorLeft, 5), "#####");
    // Right of the cursor the row is dark up to the frame in column 159. For cursorLeft 77 that is
    // 77 dots and one '#', for 154 no dots and one '#'.
    EXPECT_EQ(row.substr(c.cursorLeft + 5), std::string(159 - c.cursorLeft - 5, '.') + "#");
    const std::string line = row.substr(0, c.cursorLeft);
    EXPECT_EQ(line.front(), '#');
    // Dotted: both lit and dark pixels along the line, lit ones all the way to its end.
    const size_t lit = std::count(line.begin(), line.end(), '#');
    // The bounds leave the exact dot pattern open. A line of 77 columns must have 20 to 56 lit
    // pixels, which rules out both a solid and an almost empty line.
    EXPECT_GT(lit, line.size() / 4) << line;
    EXPECT_LT(lit, line.size() * 3 / 4) << line;
    // The last lit pixel may be followed by a gap of at most 5 dark columns before the cursor.
    EXPECT_GE(line.rfind('#'), line.size() - 6) << line;
  }
}

// The order of the two bounds shows only in a reversed range. With 10..5, position 7 is first
// lowered to 5 and then raised to 10; clamping the other way round would end at 5.
TEST_F(LcdProgressBarTest, SetPosClampsIntoTheRangeUpperBoundFirst) {
  struct Case {
    int minimum, maximum;
    float position, stored;
  };
  for (const Case& c : {Case{0, 100, 150, 100}, Case{0, 100, -3, 0}, Case{0, 100, 42.5f, 42.5f},
                        Case{10, 5, 7, 10}, Case{10, 5, 2, 10}}) {
    bar.SetRange(c.minimum, c.maximum);
    EXPECT_EQ(bar.SetPos(c.position), c.stored) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(bar.GetPos(), c.stored);
  }
}

TEST_F(LcdProgressBarTest, StartsAtZeroInAHundredAsCursor) {
  // A new bar is needed here because SetUp has already set the range and position of the shared
  // one.
  LcdProgressBar fresh;
  EXPECT_EQ(fresh.GetRange().minimum, 0);
  EXPECT_EQ(fresh.GetRange().maximum, 100);
  EXPECT_EQ(fresh.GetPos(), 0.0f);
  fresh.SetRange(LcdRange{-4, 9});
  EXPECT_EQ(fresh.GetRange().minimum, -4);
  EXPECT_EQ(fresh.GetRange().maximum, 9);
}

// The stored position can thus lie outside the current range, and drawing has to cope with that.
// PositionLeftFarOutsideALaterRangeStaysInsideTheBar tests the extreme case.
TEST_F(LcdProgressBarTest, LaterRangeDoesNotReclampThePosition) {
  bar.SetPos(80);
  bar.SetRange(0, 50);
  EXPECT_EQ(bar.GetPos(), 80.0f);
}

TEST_F(LcdProgressBarTest, EnableCursorChoosesCursorOrFilled) {
  bar.SetPos(50);
  // 7 shows that a nonzero value other than 1 also selects the cursor. Row 2 is the one to look
  // at, since a dotted cursor would light pixels left of column 77 there.
  bar.EnableCursor(7);
  EXPECT_EQ(Row(Draw(), 2), Columns({{0, 0}, {77, 81}, {159, 159}}));
  bar.EnableCursor(0);
  EXPECT_EQ(Row(Draw(), 2), Columns({{0, 79}, {159, 159}}));
}

TEST_F(LcdProgressBarTest, UnknownStyleAndEmptyRangeDrawTheFrameOnly) {
  const std::string frameRow = Columns({{0, 0}, {159, 159}});
  bar.SetPos(50);
  bar.SetProgressStyle(9);
  EXPECT_EQ(Row(Draw(), 2), frameRow);
  for (int style = 0; style <= 2; ++style) {
    bar.SetProgressStyle(style);
    // An empty range has no width to divide by, so the position cannot be scaled and no content
    // may be drawn, whichever of the three styles is set.
    bar.SetRange(20, 20);
    bar.SetPos(20);
    const DeviceBitmap& image = Draw();
    EXPECT_EQ(Row(image, 0), Columns(kFullRow)) << style;
    EXPECT_EQ(Row(image, 2), frameRow) << style;
  }
}

// A bar away from the canvas's corner: what lies beyond its rectangle is left alone, inside it
// the bar blackens first.
TEST_F(LcdProgressBarTest, HidesWhatWasUnderItAndNothingElse) {
  bar.SetOrigin(10, 20);
  bar.SetSize(100, 5);
  bar.SetProgressStyle(static_cast<int>(LcdProgressStyle::Cursor));
  const DeviceBitmap& image = Draw(true);
  for (int y = 21; y <= 23; ++y) {
    EXPECT_EQ(Row(image, y).substr(10, 100), Columns({{0, 5}, {99, 99}}, 100)) << y;
  }
  // With the canvas lit beforehand, the only dark pixels are those the bar blackened: in each of
  // its 3 inner rows, 100 columns less 2 for the frame and 5 for the cursor, so 3 * 93 = 279. A
  // pixel darkened outside the bar would change the count.
  EXPECT_EQ(CountLitPixels(image), kLcdPixelCount - 3 * (100 - 2 - 5)) << FrameText(image);
}

TEST_F(LcdProgressBarTest, PositionLeftFarOutsideALaterRangeStaysInsideTheBar) {
  bar.SetOrigin(10, 20);
  bar.SetSize(100, 5);
  // The wide range must come first, or SetPos would clamp the value. As a float, INT_MAX rounds to
  // 2147483648, so after the range shrinks to 0..1 the scaled column is far beyond what an int can
  // hold.
  bar.SetRange(0, INT_MAX);
  bar.SetPos(static_cast<float>(INT_MAX));
  bar.SetRange(0, 1);
  for (const LcdProgressStyle style :
       {LcdProgressStyle::Filled, LcdProgressStyle::Cursor, LcdProgressStyle::DottedCursor}) {
    bar.SetProgressStyle(static_cast<int>(style));
    const DeviceBitmap& image = Draw();
    // A filled bar is then full, while a cursor lies wholly past the right edge and leaves just
    // the frame's two side columns.
    const std::string expected = style == LcdProgressStyle::Filled
                                     ? Columns({{0, 99}}, 100)
                                     : Columns({{0, 0}, {99, 99}}, 100);
    EXPECT_EQ(Row(image, 21).substr(10, 100), expected) << static_cast<int>(style);
    EXPECT_EQ(CountLitPixels(image, RECT{110, 0, kLcdWidth, kLcdHeight}), 0);
  }
}

// The float form keeps fractions: 1 + 50 / 100 * 153 = 77.5. The integer form drops them toward
// zero, so 10 / 3 gives 3 and -10 / 3 gives -3, where rounding down would give -4. An empty source
// range such as 5..5 yields 0.
TEST(LcdProgressBarScale, MapsLinearlyAndTruncatesTowardZero) {
  EXPECT_FLOAT_EQ(LcdProgressBar::ScaleValue(0.0f, 100.0f, 1.0f, 154.0f, 50.0f), 77.5f);
  EXPECT_FLOAT_EQ(LcdProgressBar::ScaleValue(10.0f, 20.0f, 0.0f, -50.0f, 12.0f), -10.0f);
  struct Case {
    int fromMinimum, fromMaximum, toMinimum, toMaximum, value, result;
  };
  for (const Case& c :
       {Case{0, 100, 0, 160, 50, 80}, Case{0, 3, 0, 10, 1, 3}, Case{0, 3, 0, -10, 1, -3},
        Case{0, 100, 1, 154, 100, 154}, Case{5, 5, 0, 10, 5, 0}}) {
    EXPECT_EQ(
        LcdProgressBar::ScaleValue(c.fromMinimum, c.fromMaximum, c.toMinimum, c.toMaximum, c.value),
        c.result);
  }
}

TEST_F(LcdProgressBarTest, DrawingLeavesTheDeviceContextAsItWas) {
  // Style 3 is one the bar does not know, so the path that draws no content is covered too.
  for (int style = 0; style <= 3; ++style) {
    bar.SetProgressStyle(style);
    bar.SetPos(50);
    EXPECT_TRUE(DrawKeepsDcState(bar, target.Canvas())) << style;
  }
}

// Each style, and a style the bar does not know (the frame only), at three positions and two
// heights, against its reference.
TEST_F(LcdProgressBarTest, EachStyleMatchesItsReferenceFrame) {
  const struct {
    int style;
    const char* name;
  } styles[] = {{static_cast<int>(LcdProgressStyle::Filled), "progress-bar-filled"},
                {static_cast<int>(LcdProgressStyle::Cursor), "progress-bar-cursor"},
                {static_cast<int>(LcdProgressStyle::DottedCursor), "progress-bar-dotted-cursor"},
                {3, "progress-bar-unknown-style"}};
  const struct {
    int y, height;
    float position;
  } bars[] = {{2, 5, 0.0f}, {10, 5, 35.0f}, {18, 5, 100.0f}, {27, 13, 62.0f}};
  for (const auto& style : styles) {
    target.Canvas().Clear();
    // The page is given the addresses of these bars, so they are declared before it and outlive
    // it.
    LcdProgressBar controls[std::size(bars)];
    LcdGroup page;
    for (size_t i = 0; i < std::size(bars); ++i) {
      controls[i].Initialize();
      controls[i].SetOrigin(8, bars[i].y);
      controls[i].SetSize(144, bars[i].height);
      controls[i].SetProgressStyle(style.style);
      controls[i].SetPos(bars[i].position);
      page.AddControl(&controls[i]);
    }
    page.OnDraw(target.Canvas());
    EXPECT_TRUE(
        MatchesReferenceFrame(target.Frame(), std::string("tests/controls/frames/") + style.name));
  }
}

}  // namespace
