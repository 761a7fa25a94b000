// The applet's two pages over the scripted service: their pictures, what a refresh changes and
// the page switch.
#include "app/FlightPages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lcdsvc/LcdScriptedService.h"
#include "tests/app/pages/FlightPageCases.h"
#include "tests/app/pages/ScriptedPages.h"
#include "tests/support/FramePng.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestClock.h"

namespace {

class FlightPagesTest : public ::testing::Test {
 protected:
  DeviceBitmap Pass(const TelemetryRecord& shown, uint32_t buttons = 0) {
    return scripted.Pass(shown, buttons);
  }

  // Before the pages, so that every tick they read is the test's.
  TestClock clock;
  ScriptedPages scripted;
  LcdScriptedService& service = scripted.service;
  FlightPages& pages = scripted.pages;
  TelemetryRecord record;
};

bool SameImage(const DeviceBitmap& a, const DeviceBitmap& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Lit pixels that differ between two frames, outside area.
int DifferencesOutside(const DeviceBitmap& a, const DeviceBitmap& b, const RECT& area) {
  int count = 0;
  for (int y = 0; y < kLcdHeight; ++y)
    for (int x = 0; x < kLcdWidth; ++x) {
      const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      if (!inside && IsLitAt(a, x, y) != IsLitAt(b, x, y)) ++count;
    }
  return count;
}

struct PageCase {
  const char* name;
  const TelemetryRecord& record;
};
const PageCase kCases[] = {{"zeroed", kZeroed},
                           {"cruise", kCruise},
                           {"climb", kClimb},
                           {"long", kLong},
                           {"unshowable", kUnshowable}};

TEST_F(FlightPagesTest, PageZeroMatchesItsReferenceBeforeAnyRefresh) {
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), PageReference("page0-blank")));
}

TEST_F(FlightPagesTest, PageZeroMatchesItsReferenceForEachCase) {
  // Page 1 shows no altitude, so this case is page 0's only.
  const PageCase level = {"cruise-700", kCruiseAt700};
  for (const auto& c : kCases) {
    EXPECT_TRUE(
        MatchesReferenceFrame(Pass(c.record), PageReference(std::string("page0-") + c.name)))
        << c.name;
  }
  EXPECT_TRUE(MatchesReferenceFrame(Pass(level.record), PageReference("page0-cruise-700")));
}

TEST_F(FlightPagesTest, PageOneMatchesItsReferenceOnTheSwitchAndForEachCase) {
  Pass(kZeroed, kSoftButton1);
  // The pass that switches refreshes page 0 first, so page 1 shows without values.
  EXPECT_TRUE(MatchesReferenceFrame(Pass(kZeroed), PageReference("page1-blank")));
  for (const auto& c : kCases) {
    EXPECT_TRUE(
        MatchesReferenceFrame(Pass(c.record), PageReference(std::string("page1-") + c.name)))
        << c.name;
  }
}

TEST_F(FlightPagesTest, ANewSpeedChangesOnlyTheSpeedsBox) {
  record.ias = 100.0f;
  const DeviceBitmap before = Pass(record);
  record.ias = 200.0f;
  const DeviceBitmap after = Pass(record);
  EXPECT_FALSE(SameImage(before, after));
  // The speed box starts at x 38; the vertical speed drawn at x 62 covers the rest of it.
  EXPECT_EQ(0, DifferencesOutside(before, after, RECT{38, 0, 62, 12}));
}

TEST_F(FlightPagesTest, OnlyTheShownPageIsRefreshed) {
  TelemetryRecord at200 = record, at300 = record;
  at200.ias = 200.0f;
  at300.ias = 300.0f;
  Pass(at200, kSoftButton1);
  Pass(at200);  // refreshes page 0 a last time, then switches to page 1
  ASSERT_EQ(1, pages.GetShownPage());
  Pass(at300, kSoftButton0);
  const DeviceBitmap back = Pass(at300);
  ASSERT_EQ(0, pages.GetShownPage());
  EXPECT_TRUE(SameImage(back, Pass(at200))) << "page 0 kept the values of its last refresh";
  EXPECT_FALSE(SameImage(back, Pass(at300)));
}

TEST_F(FlightPagesTest, BothButtonsDownEndOnPageOne) {
  Pass(record, kSoftButton0 | kSoftButton1);
  Pass(record, kSoftButton0 | kSoftButton1);
  EXPECT_EQ(1, pages.GetShownPage());
}

TEST_F(FlightPagesTest, APressTakesEffectOnThePassAfterTheOneThatReadIt) {
  Pass(record, kSoftButton1);
  EXPECT_EQ(0, pages.GetShownPage()) << "this pass's Update read the press";
  Pass(record, 0);
  EXPECT_EQ(1, pages.GetShownPage());
}

// Both pages over two cases, written under the build tree whatever face the Wine prefix gives
// the text: scripts/font-candidates makes its contact sheets of these.
TEST_F(FlightPagesTest, PicturesOfBothPagesForTheFontSheet) {
  EXPECT_NE("", WriteFramePng(Pass(kCruise), "page0-cruise"));
  EXPECT_NE("", WriteFramePng(Pass(kClimb, kSoftButton1), "page0-climb"));
  Pass(kClimb);  // switches to page 1
  EXPECT_NE("", WriteFramePng(Pass(kCruise), "page1-cruise"));
  EXPECT_NE("", WriteFramePng(Pass(kClimb), "page1-climb"));
}

}  // namespace
