// Page files: the shipped ones read clean, and each kind of bad file gets its error at its line
// and column, with nothing of the layout kept.
#include "app/PageFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode hands the reader the file's bytes with their line ends as stored. A file that cannot
// be opened gives an empty text, which then fails the page count in the test.
std::string Shipped(const std::string& name) {
  std::ifstream file(std::string(FLIGHTLCD_SOURCE_DIR) + "/pages/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One page holding one item written as an inline table.
std::string OneItem(const std::string& item) { return "[[page]]\nitems = [\n  " + item + ",\n]\n"; }

TEST(PageFileReader, TheShippedFilesReadClean) {
  struct Case {
    const char* name;
    size_t pages, firstPageItems;
  };
  for (const Case& c : {Case{"default.toml", 2, 12}, Case{"english-imperial.toml", 2, 12},
                        Case{"tape-and-bars.toml", 2, 5}}) {
    const PageFileReading reading = ReadPageFile(Shipped(c.name));
    // Each error becomes a failure of its own, so a broken shipped file shows its whole list of
    // places in one run.
    for (const PageFileError& e : reading.errors) ADD_FAILURE() << DescribePageFileError(c.name, e);
    // This has to be an ASSERT: the next line reads pages[0], which does not exist when the
    // reading failed.
    ASSERT_EQ(c.pages, reading.layout.pages.size()) << c.name;
    EXPECT_EQ(c.firstPageItems, reading.layout.pages[0].size()) << c.name;
  }
}

// One item sets many keys at once, mostly to values that differ from each other, so a key stored
// in the wrong member shows up.
TEST(PageFileReader, AnItemCarriesEveryKeyIntoTheLayout) {
  const PageFileReading reading =
      ReadPageFile("buttons = [1, -1, 0]\n" +
                   OneItem("{ value = \"asl\", unit = \"ft\", x = 3, y = 4, width = 50, "
                           "size = \"large\", align = \"right\", decimals = 1, "
                           "chars = 7, ground-marker = \"g\", warn-below = -10, "
                           "warn = \"LOW\", invalid = \"?\", too-wide = \"++\" }") +
                   "[[page]]\n");
  // The streamed part is evaluated only when the assertion fails, so front() is never called on an
  // empty list.
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front().message;
  const PageItem& item = reading.layout.pages[0][0];
  EXPECT_EQ(PageItemKind::kValue, item.kind);
  // The field is held as a pointer to a member of TelemetryRecord, so the name "asl" is already
  // resolved when the file has been read.
  EXPECT_EQ(&TelemetryRecord::asl, item.field);
  EXPECT_EQ(3, item.x);
  EXPECT_EQ(4, item.y);
  EXPECT_EQ(50, item.width);
  EXPECT_EQ(2, item.size);
  EXPECT_EQ(2, item.alignment);
  EXPECT_EQ(1, item.rule.decimals);
  EXPECT_EQ(7, item.rule.chars);
  EXPECT_EQ('g', item.rule.groundMarker);
  EXPECT_TRUE(item.rule.warns);
  EXPECT_EQ(-10, item.rule.warnBelow);
  EXPECT_STREQ("LOW", item.rule.warnText);
  EXPECT_STREQ("?", item.rule.invalidText);
  EXPECT_STREQ("++", item.rule.tooWideText);
  // Converting 1 gives the bare factor: 3048 m are 10000 ft, so 1 m is about 3.2808 ft.
  EXPECT_DOUBLE_EQ(10000.0 / 3048.0, ConvertValue(item.rule.conversion, 1.0f));
  // The file lists three buttons; the fourth, left out, gets -1, which stands for no page.
  EXPECT_EQ((std::array<int, 4>{1, -1, 0, -1}), reading.layout.buttons);
  // A page without items is valid and keeps its place, so the page numbers that buttons refer to
  // do not shift.
  EXPECT_TRUE(reading.layout.pages[1].empty());
}

// The arrow in the comment line is accepted, although the same character inside a label is an
// error. The second label mixes a typed character with an escaped one in a triple-quoted string,
// and both end up as single wide characters.
TEST(PageFileReader, ALabelKeepsItsLatin1TextAndWidthDefaultsToTheRightEdge) {
  const PageFileReading reading =
      ReadPageFile("# Temperatures in °F → a comment may hold any character\n" +
                   OneItem("{ label = \"EGT °F\", x = 100, y = 0 }, { label = "
                           "\"\"\"é\\u00E8\"\"\", x = 0, y = 0 }"));
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front().message;
  EXPECT_EQ(L"EGT \u00B0F", reading.layout.pages[0][0].label);
  // No width is given, so the item reaches from x = 100 to the right edge of the 160 pixel wide
  // LCD: 160 - 100 = 60.
  EXPECT_EQ(60, reading.layout.pages[0][0].width);
  EXPECT_EQ(L"\u00E9\u00E8", reading.layout.pages[0][1].label);
}

// The error is at the first `at` on its line; "\n" stands for the line's end, or the file's.
struct BadFile {
  // Names the case in failure messages; it plays no part in the checks.
  const char* what;
  std::string text;
  int line;
  // Must be specific enough that its first occurrence from the line's start is the intended one:
  // "5, x" picks the value of max in "min = 5, max = 5, x = 0", where "5" alone would pick that of
  // min.
  const char* at;
  // A fragment that has to appear somewhere in the message, not the whole message.
  const char* says;
};

// Works out the expected column from the text, so the table needs no hand-counted numbers. In the
// case with three degree signs, 23 characters stand before 200, giving column 24; counting bytes
// would give 27, as each sign takes two in UTF-8. The line must exist in the text.
int ColumnOf(const std::string& text, int line, const char* at) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = text.find('\n', start) + 1;
  // When the fragment is not found, find returns npos and min turns it into the text's size. That
  // is how "\n" stands for the end of a file cut off without a line feed.
  const size_t end = std::min(text.find(at, start), text.size());
  // Columns count characters, not bytes.
  return static_cast<int>(std::count_if(text.begin() + static_cast<long>(start),
                                        text.begin() + static_cast<long>(end),
                                        [](char c) { return (c & 0xC0) != 0x80; })) +
         1;
}

TEST(PageFileReader, EachBadFileGetsItsErrorAtItsPlace) {
  // One page more than the eight allowed. The error is expected at the very first page header, not
  // at the ninth.
  const std::string nine = [] {
    std::string pages;
    for (int i = 0; i < 9; ++i) pages += "[[page]]\n";
    return pages;
  }();
  const std::string crowded = [] {
    std::string items = "[[page]]\nitems = [\n";
    // The <= is deliberate: it makes kMaxPageItems + 1 items, the smallest number that is refused.
    // The error is expected at the bracket that opens the array.
    for (int i = 0; i <= kMaxPageItems; ++i) items += "{ label = \"a\", x = 0, y = 0 },\n";
    return items + "]\n";
  }();
  // For a bad text value the place is its opening quote, and for a missing key it is the item's
  // opening brace. The text that is not UTF-8 is split into two literals because the F would
  // otherwise be read as part of the hexadecimal escape. The oversized text is one long comment,
  // so its size is reported rather than its lack of a page.
  const BadFile cases[] = {
      {"no TOML", "[[page]\n", 1, "\n", "expected"},
      {"cut short while saved", "[[page]]\nitems = [\n  { label = \"Speed", 3, "\n", "string"},
      {"no page", "buttons = [0]\n", 1, "b", "no page"},
      {"unknown top key", "colour = 1\n[[page]]\n", 1, "colour", "unknown key \"colour\""},
      {"unknown item key", OneItem("{ label = \"a\", x = 0, y = 0, colour = 3 }"), 3, "colour",
       "unknown key \"colour\" in a label item"},
      {"no kind", OneItem("{ x = 0, y = 0 }"), 3, "{", "one of label, value, bar or tape"},
      {"two kinds", OneItem("{ label = \"a\", value = \"ias\", x = 0, y = 0 }"), 3, "{",
       "both label and value"},
      {"x missing", OneItem("{ label = \"a\", y = 0 }"), 3, "{", "has no x"},
      {"wrong type", OneItem("{ label = \"a\", x = \"10\", y = 0 }"), 3, "\"10",
       "x must be a whole number, not a text"},
      {"off the right", OneItem("{ label = \"a\", x = 160, y = 0 }"), 3, "160",
       "x is 160, off the LCD (0 to 159)"},
      {"off the bottom", OneItem("{ label = \"a\", x = 0, y = 43 }"), 3, "43",
       "y is 43, off the LCD"},
      {"above the top", OneItem("{ label = \"a\", x = 0, y = -1 }"), 3, "-1", "y is -1"},
      {"unknown field", OneItem("{ value = \"spd\", x = 0, y = 0 }"), 3, "\"spd",
       "unknown field \"spd\""},
      {"text field", OneItem("{ value = \"mod\", x = 0, y = 0 }"), 3, "\"mod", "is a text"},
      {"unknown unit", OneItem("{ value = \"ias\", unit = \"knots\", x = 0, y = 0 }"), 3, "\"knots",
       "unknown unit \"knots\"; ias is shown in kt, km/h, mph, m/s or none"},
      {"unit of another quantity", OneItem("{ value = \"ias\", unit = \"ft\", x = 0, y = 0 }"), 3,
       "\"ft", "the unit \"ft\" does not fit ias, a speed"},
      {"undrawable label", OneItem("{ label = \"\u2192 N\", x = 0, y = 0 }"), 3, "\"\u2192",
       "U+2192, which the LCD's face cannot draw"},
      {"beyond ASCII outside quotes", OneItem("{ label = \"EGT\" °F\", x = 0, y = 0 }"), 3, "°",
       "beyond ASCII outside quotes"},
      {"beyond ASCII in single quotes", OneItem("{ label = 'EGT °F', x = 0, y = 0 }"), 3, "°",
       "goes in double quotes"},
      {"not UTF-8",
       OneItem("{ label = \"EGT \xB0"
               "F\", x = 0, y = 0 }"),
       3, "\xB0", "not UTF-8"},
      {"columns in characters", OneItem("{ label = \"°°°\", x = 200, y = 0 }"), 3, "200",
       "x is 200"},
      {"control character", OneItem("{ label = \"a\\tb\", x = 0, y = 0 }"), 3, "\"a", "U+0009"},
      {"marker off altitude", OneItem("{ value = \"ias\", ground-marker = \"r\", x = 0, y = 0 }"),
       3, "\"r", "needs value = \"asl\""},
      {"warn without level", OneItem("{ value = \"tki\", warn = \"LOW\", x = 0, y = 0 }"), 3,
       "\"LOW", "warn-below"},
      {"too many decimals", OneItem("{ value = \"mch\", decimals = 7, x = 0, y = 0 }"), 3, "7",
       "decimals is 7"},
      {"pi out of its range",
       OneItem("{ value = \"hdg\", unit = \"deg\", pi = 3.5, x = 0, y = 0 }"), 3, "3.5",
       "pi is 3.5; it lies between 3 and 3.2"},
      {"pi without deg", OneItem("{ value = \"ias\", pi = 3.14, x = 0, y = 0 }"), 3, "3.14",
       "pi is"},
      {"bar without range", OneItem("{ bar = \"rpl\", x = 0, y = 0 }"), 3, "{", "has no min"},
      {"bar of no span", OneItem("{ bar = \"rpl\", min = 5, max = 5, x = 0, y = 0 }"), 3, "5, x",
       "max equals min"},
      {"tape of a speed", OneItem("{ tape = \"ias\", x = 0, y = 0 }"), 3, "\"ias",
       "shows an angle"},
      {"bad style", OneItem("{ bar = \"rpl\", min = 0, max = 1, style = \"round\", x = 0, y = 0 }"),
       3, "\"round", "\"filled\", \"cursor\", \"dotted-cursor\""},
      {"nine pages", nine, 1, "[", "9 pages; a page file holds at most 8"},
      {"too many items", crowded, 2, "[", "items; a page holds at most"},
      {"button to no page", "buttons = [0, 2]\n[[page]]\n", 1, "2]",
       "soft button 1 is given 2; it shows a page by its number, 0 to 0, or -1 for none"},
      {"button not a number", "buttons = [\"one\"]\n[[page]]\n", 1, "\"one",
       "soft button 0 is given a text"},
      {"too large", std::string(kMaxPageFileBytes + 1, '#'), 1, "#", "at most 65536"},
  };
  for (const BadFile& c : cases) {
    const PageFileReading reading = ReadPageFile(c.text);
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(reading.errors.empty()) << c.what;
    // Just the first error is checked, so a case may cause further ones without failing.
    const PageFileError& e = reading.errors.front();
    EXPECT_EQ(c.line, e.line) << c.what << ": " << e.message;
    EXPECT_EQ(ColumnOf(c.text, c.line, c.at), e.column) << c.what << ": " << e.message;
    EXPECT_NE(std::string::npos, e.message.find(c.says)) << c.what << ": " << e.message;
    // One error anywhere empties the pages, so a caller never gets a layout holding only the items
    // that were good.
    EXPECT_TRUE(reading.layout.pages.empty()) << c.what << ": no half layout";
  }
}

// Reading goes on after an error, within a page and into the next one, so the author of a page
// file sees all three mistakes at once. The lines must come out ascending.
TEST(PageFileReader, EveryErrorIsReportedInTheFilesOrder) {
  const PageFileReading reading = ReadPageFile(
      "[[page]]\nitems = [\n"
      "  { label = \"a\", x = 200, y = 0 },\n"
      "  { value = \"ias\", unit = \"lb\", x = 0, y = 0 },\n"
      "]\n[[page]]\nitems = [ { bar = \"zzz\", min = 0, max = 1, x = 0, y = 0 } ]\n");
  ASSERT_EQ(3u, reading.errors.size());
  EXPECT_EQ(3, reading.errors[0].line);
  EXPECT_EQ(4, reading.errors[1].line);
  EXPECT_EQ(7, reading.errors[2].line);
  // The form is name:line:column: message. In front of 200 stand two spaces and 19 characters of
  // the item, hence column 22.
  EXPECT_EQ("pages.toml:3:22: x is 200, off the LCD (0 to 159)",
            DescribePageFileError("pages.toml", reading.errors[0]));
}

}  // namespace
