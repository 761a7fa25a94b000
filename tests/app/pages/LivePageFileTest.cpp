// A page file while the pilot edits it: good edits replace the pages a second later at most, bad
// ones leave them and show their error over them until mended; what is not a file is refused.
#include "app/LivePageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/PageFileCheck.h"
#include "app/Utf8Text.h"
#include "tests/app/pages/FlightPageCases.h"
#include "tests/app/pages/ScriptedPages.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestClock.h"

namespace {

namespace fs = std::filesystem;

// A label alone on a page, at x.
std::string LabelAt(int x) {
  // The text ends with its own page closed, so joining two results, as in LabelAt(0) +
  // LabelAt(100), gives a file of two pages.
  return "[[page]]\nitems = [ { label = \"HERE\", x = " + std::to_string(x) + ", y = 0 } ]\n";
}

// Whether the frame's leftmost lit pixel is that of a label at x: glyphs stand a column or two in.
bool LabelIsAt(const DeviceBitmap& frame, int x) {
  // The bounds are those of the whole frame, so an error line starting further left fails this
  // check too. For x 20 the leftmost lit column may be 20, 21 or 22.
  const LONG left = LitBounds(frame).left;
  return left >= x && left <= x + 2;
}

void Write(const std::string& path, const std::string& text) {
  // Truncation replaces the old text whole, and binary mode keeps each newline a single byte. The
  // stream closes on return, so a Check made afterwards finds the complete text.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// The rows above the error line.
constexpr RECT kPageRows = {0, 0, kLcdWidth, kLcdHeight - 12};
constexpr RECT kErrorRows = {0, kLcdHeight - 12, kLcdWidth, kLcdHeight};

// Compares whether pixels are lit, not the bytes of the bitmaps. The right and bottom edges of
// area are exclusive, so kPageRows and kErrorRows meet without sharing a row.
bool SameInside(const DeviceBitmap& a, const DeviceBitmap& b, const RECT& area) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (IsLitAt(a, x, y) != IsLitAt(b, x, y)) return false;
  return true;
}

class LivePageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has a folder of its own name, emptied first so that no file of an earlier run is
    // found. Nothing removes it afterwards.
    folder = std::string(FLIGHTLCD_BINARY_DIR) + "/page-files/" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = folder + "/my-pages.toml";
  }
  // Advances the clock past the once-a-second look, looks, and makes a pass.
  DeviceBitmap LookAndPass(LivePageFile& live) {
    clock.Advance(1000);
    // The look comes before the pass, so the frame returned already shows what the look found.
    live.Check();
    return scripted.Pass(kZeroed);
  }

  // Members are built in this order: the clock must stand before the pages read their first tick.
  TestClock clock;
  ScriptedPages scripted;
  std::string folder, path;
};

TEST_F(LivePageFileTest, AGoodEditShowsAtTheFirstLookAfterASecond) {
  Write(path, LabelAt(20));
  LivePageFile live(scripted.pages, path);
  // The first look needs no wait: the clock has not moved since the object was made.
  live.Check();
  EXPECT_TRUE(LabelIsAt(scripted.Pass(kZeroed), 20)) << "the file's page at the first look";
  Write(path, LabelAt(100) + "\n");
  // 999 ms and then 1 ms more test both sides of the one-second limit.
  clock.Advance(999);
  live.Check();
  EXPECT_TRUE(LabelIsAt(scripted.Pass(kZeroed), 20)) << "not looked at again within a second";
  clock.Advance(1);
  live.Check();
  EXPECT_TRUE(LabelIsAt(scripted.Pass(kZeroed), 100)) << "the edit at the look a second on";
  // The file's single page has replaced both built-in ones.
  EXPECT_EQ(1, scripted.applet.GetPageCount());
}

TEST_F(LivePageFileTest, ABadEditKeepsThePagesAndShowsItsErrorUntilMended) {
  Write(path, LabelAt(0));
  LivePageFile live(scripted.pages, path);
  live.Check();
  const DeviceBitmap good = scripted.Pass(kZeroed);
  Write(path, "[[page]]\nitems = [ { label = \"HERE\", x = 200, y = 0 } ]\n");
  const DeviceBitmap bad = LookAndPass(live);
  EXPECT_TRUE(SameInside(good, bad, kPageRows)) << "the pages in use stay";
  EXPECT_GT(CountLitPixels(bad, kErrorRows), 0) << "the error line shows";
  // "my-pages.toml:2:33: x is 200, off the LCD (0 to 159)", its start on the LCD.
  EXPECT_TRUE(MatchesReferenceFrame(bad, PageReference("live-bad-edit")));
  // The file has not changed since the last look, and that second look must not clear the error.
  EXPECT_TRUE(SameInside(bad, LookAndPass(live), kErrorRows)) << "until the file is mended";
  Write(path, LabelAt(100));
  const DeviceBitmap mended = LookAndPass(live);
  EXPECT_EQ(0, CountLitPixels(mended, kErrorRows));
  EXPECT_TRUE(LabelIsAt(mended, 100));
}

TEST_F(LivePageFileTest, AFileCaughtHalfWrittenShowsTheErrorThenItsPages) {
  // Half of these 56 characters is 28: the cut falls just after "label =", leaving a key without a
  // value and its brackets open.
  const std::string whole = LabelAt(100);
  Write(path, whole.substr(0, whole.size() / 2));
  LivePageFile live(scripted.pages, path);
  live.Check();
  const DeviceBitmap half = scripted.Pass(kZeroed);
  EXPECT_GT(CountLitPixels(half, kErrorRows), 0);
  EXPECT_EQ(2, scripted.applet.GetPageCount()) << "the built-in pages stay";
  Write(path, whole);
  EXPECT_TRUE(LabelIsAt(LookAndPass(live), 100));
}

TEST_F(LivePageFileTest, ThePageShownStaysWhenTheNewPagesHaveIt) {
  Write(path, LabelAt(0) + LabelAt(100));
  LivePageFile live(scripted.pages, path);
  live.Check();
  // Page 1 must be on show before the edit, since the test is about which page is kept across the
  // replacement.
  scripted.ShowPageOne(kZeroed);
  ASSERT_EQ(1, scripted.pages.GetShownPage());
  Write(path, LabelAt(0) + LabelAt(120) + "\n");
  EXPECT_TRUE(LabelIsAt(LookAndPass(live), 120));
  EXPECT_EQ(1, scripted.pages.GetShownPage());
  // Only page 0 is left in the file, so the shown index 1 has no page any more and falls back to
  // 0.
  Write(path, LabelAt(10));
  EXPECT_TRUE(LabelIsAt(LookAndPass(live), 10)) << "page 0 when page 1 is gone";
  EXPECT_EQ(0, scripted.pages.GetShownPage());
}

TEST_F(LivePageFileTest, WhatIsNotAFileIsRefusedAndNothingIsReadFromIt) {
  // One byte over the limit. The text is a single TOML comment, so its size is the only reason to
  // refuse it.
  Write(path, std::string(kMaxPageFileBytes + 1, '#'));
  struct Case {
    std::string path;
    const char* says;
  };
  // Under Wine, drive Z: is by default the root of the Unix file system, so Z:\dev\zero names a
  // device that never reaches its end; NUL is the null device of Windows. Each reason is matched
  // as a part of the message only.
  const Case cases[] = {
      {folder, "a folder"},
      {FLIGHTLCD_TEST_FIFO, "not a file"},
      {"Z:\\dev\\zero", "not a file"},
      {"NUL", "not a file"},
      {folder + "/missing.toml", "no such file"},
      {path, "65537 bytes"},
  };
  for (const Case& c : cases) {
    std::string text, why;
    EXPECT_EQ(PageFileRead::kRefused, ReadPageFileText(WidenUtf8(c.path), text, why)) << c.path;
    EXPECT_NE(std::string::npos, why.find(c.says)) << c.path << ": " << why;
    EXPECT_TRUE(text.empty()) << c.path;
  }
  // Taken before the live file exists, as the picture of the built-in pages to compare with.
  const DeviceBitmap builtIn = scripted.Pass(kZeroed);
  LivePageFile live(scripted.pages, folder);
  live.Check();
  const DeviceBitmap refused = scripted.Pass(kZeroed);
  EXPECT_TRUE(SameInside(builtIn, refused, kPageRows));
  EXPECT_GT(CountLitPixels(refused, kErrorRows), 0);
}

TEST_F(LivePageFileTest, TheCheckReportsEveryErrorOrAGoodFile) {
  Write(path,
        "[[page]]\nitems = [\n  { label = \"a\", x = 200, y = 0 },\n"
        "  { value = \"ias\", unit = \"ft\", x = 0, y = 0 },\n]\n");
  std::string report;
  EXPECT_EQ(kPageFileBad, CheckPageFile(path, report));
  EXPECT_EQ(path + ":3:22: x is 200, off the LCD (0 to 159)\n" + path +
                ":4:27: the unit \"ft\" does not fit ias, a speed; ias is shown in kt, km/h, mph, "
                "m/s or none\n",
            report);
  Write(path, ReadSourceFile("pages/english-imperial.toml"));
  // The same string is passed again and compared whole, so each check must replace the report, not
  // add to it.
  EXPECT_EQ(kPageFileGood, CheckPageFile(path, report));
  EXPECT_EQ(path + ": good, 2 pages\n", report);
  // A refused path has no text to point into, so its message carries no line or column.
  EXPECT_EQ(kPageFileBad, CheckPageFile(folder, report));
  EXPECT_EQ(folder + ": it is a folder, not a file\n", report);
}

}  // namespace
