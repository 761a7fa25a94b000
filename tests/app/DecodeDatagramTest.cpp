// Decoding of datagram texts: the format's literals, numbers, texts and the sscanf-like result.
#include "app/DecodeDatagram.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A datagram as the export script writes it.
const std::string kDatagram =
    "src=export.lua;asl=1523.456787;agl=1498.250000;mbr=1013.250000;vvi=-2.540000;"
    "aoa=3.125000;bal=0.010000;pit=0.052360;bnk=-0.261799;yaw=0.001000;rpi=0.000000;"
    "rbk=0.000000;mch=0.452000;ias=154.333328;tas=160.125000;ras=155.000000;glo=1.020000;"
    "noz=0.500000;tki=3200.000000;tke=0.000000;flw=0.812000;rpl=87.500000;rpr=88.000000;"
    "egl=612.000000;egr=615.500000;lnd=0.000000;brk=0.000000;epu=0.000000;oil=4.200000;"
    "chf=120.000000;flr=60.000000;loc=0.000000;gds=0.000000;crs=1.570796;rmi=0.785398;"
    "dis=12500.000000;bea=1.047198;hdg=4.712389;ded=0.000000;mod=NAV;sub=ROUTE;acs=OFF\n";

// No expectation in kCases uses 99, so a field that still holds it was left untouched, and one
// that was wrongly assigned 0 stands out too.
constexpr float kOld = 99.0f;
constexpr const char* kOldText = "old";

// Each table entry reaches its member through a pointer to member, number or text, and the null
// tests pick the kind. Filling by table means that a field added to kTelemetryFields is covered
// without a change here.
TelemetryRecord OldRecord() {
  TelemetryRecord record;
  for (const TelemetryField& field : kTelemetryFields) {
    if (field.number) record.*field.number = kOld;
    if (field.text) std::strcpy(record.*field.text, kOldText);
  }
  return record;
}

// Looks the key up by a linear search. A key that the table lacks throws, so a typing error in an
// expectation fails the test instead of leaving the intended field unchecked.
const TelemetryField& Field(const std::string& key) {
  for (const TelemetryField& field : kTelemetryFields) {
    if (key == field.key) return field;
  }
  throw std::invalid_argument("no field " + key);
}

// Compares what == cannot tell apart: 0.0f and -0.0f are equal as numbers, but their bits are 0
// and 0x80000000. The copy through memcpy is the defined way to read a float's bytes.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The key must name a numeric field: ExpectFields uses the number pointer of the entry it finds
// without testing it.
struct Number {
  const char* key;
  float value;
};
// The key must name a text field, and the value must fit the member with its terminator, since
// ExpectFields copies it with strcpy.
struct Text {
  const char* key;
  std::string value;
};

// Checks every field: the listed ones hold their value (numbers to the bit), all others are old.
void ExpectFields(const TelemetryRecord& record, const std::vector<Number>& numbers,
                  const std::vector<Text>& texts) {
  // Builds the whole expected record first, old values overlaid with the listed ones, so that the
  // loop below also catches a write to a field that the case does not mention.
  TelemetryRecord expected = OldRecord();
  for (const Number& n : numbers) expected.*Field(n.key).number = n.value;
  for (const Text& t : texts) std::strcpy(expected.*Field(t.key).text, t.value.c_str());
  for (const TelemetryField& field : kTelemetryFields) {
    if (field.number) {
      // A bitwise comparison makes the sign of zero and the last bit of rounding count; the
      // message prints the readable values.
      EXPECT_EQ(Bits(record.*field.number), Bits(expected.*field.number))
          << field.key << " is " << record.*field.number << ", expected " << expected.*field.number;
    } else {
      EXPECT_STREQ(record.*field.text, expected.*field.text) << field.key;
    }
  }
}

// The result follows sscanf: -1 when the text ends before the first value could be read, 0 when
// something mismatches before it, else the number of fields assigned. "asl=" gives -1, but "asl=-"
// gives 0, and "asl=12.5;agl=x" gives 1 because asl was stored before agl failed.
struct Case {
  const char* name;
  std::string text;
  int result;
  std::vector<Number> numbers;
  std::vector<Text> texts = {};
};

// Must stay above kCases: both are built at run time in order of definition, and the rows of the
// table append to this string.
const std::string kStart = "src=export.lua;";
constexpr float kInf = std::numeric_limits<float>::infinity();

// One case to a line, its expectations beside it.

// clang-format off
const Case kCases[] = {
    {"empty", "", -1, {}},
    {"prefix mismatch", "src=export.lux;asl=1", 0, {}},
    {"prefix in other case", "SRC=EXPORT.LUA;asl=1", 0, {}},
    {"white space before the prefix", " src=export.lua;asl=1", 0, {}},
    {"ends inside the prefix", "src=exp", -1, {}},
    {"prefix only", kStart, -1, {}},
    {"ends before the first value", kStart + "asl=", -1, {}},
    {"ends in white space before the first value", kStart + "asl= \t", -1, {}},
    {"sign alone", kStart + "asl=-", 0, {}},
    {"point alone", kStart + "asl=.;agl=1", 0, {}},
    {"misspelt key", kStart + "als=1", 0, {}},
    {"partial", kStart + "asl=12.5;agl=x;mbr=3", 1, {{"asl", 12.5f}}},
    {"ends after a value", kStart + "asl=12.5;agl=7", 2, {{"asl", 12.5f}, {"agl", 7}}},
    {"ends after a separator", kStart + "asl=12.5;", 1, {{"asl", 12.5f}}},
    {"comma", kStart + "asl=12,5;agl=3", 1, {{"asl", 12}}},
    {"white space before a number", kStart + "asl= 7;agl=\t\n\v\f\r8", 2, {{"asl", 7}, {"agl", 8}}},
    {"white space before a key", kStart + "asl=7; agl=8", 1, {{"asl", 7}}},
    {"white space before a separator", kStart + "asl=7 ;agl=8", 1, {{"asl", 7}}},
    {"white space before an equals sign", kStart + "asl =7", 0, {}},
    {"exponents", kStart + "asl=1.5e3;agl=-2E-2;mbr=+4e+1;vvi=5.e1;aoa=.5e1", 5,
     {{"asl", 1500}, {"agl", -0.02f}, {"mbr", 40}, {"vvi", 50}, {"aoa", 5}}},
    {"exponent without digits", kStart + "asl=1e;agl=2", 1, {{"asl", 1}}},
    {"exponent with a sign only", kStart + "asl=1e+;agl=2", 1, {{"asl", 1}}},
    {"second point", kStart + "asl=1.5.2;agl=2", 1, {{"asl", 1.5f}}},
    {"no leading or trailing digits", kStart + "asl=.5;agl=5.;mbr=-.25", 3,
     {{"asl", 0.5f}, {"agl", 5}, {"mbr", -0.25f}}},
    {"negative zero", kStart + "asl=-0;agl=+0.0", 2, {{"asl", -0.0f}, {"agl", 0}}},
    {"words are not numbers", kStart + "asl=inf;agl=1", 0, {}},
    {"nan is not a number", kStart + "asl=nan;agl=1", 0, {}},
    {"hexadecimal reads its zero only", kStart + "asl=0x10;agl=1", 1, {{"asl", 0}}},
    {"too large", kStart + "asl=1e39;agl=-3.5e38;mbr=1e999999999999", 3,
     {{"asl", kInf}, {"agl", -kInf}, {"mbr", kInf}}},
    {"too large by its digits", kStart + "asl=" + std::string(60, '9') + ".5", 1, {{"asl", kInf}}},
    {"too small", kStart + "asl=1e-50;agl=-1e-46;mbr=0." + std::string(80, '0') + "1e30", 3,
     {{"asl", 0}, {"agl", -0.0f}, {"mbr", 0}}},
    {"largest and smallest", kStart + "asl=3.4028235e38;agl=1.4e-45;mbr=1.17549435e-38", 3,
     {{"asl", std::numeric_limits<float>::max()},
      {"agl", std::numeric_limits<float>::denorm_min()},
      {"mbr", std::numeric_limits<float>::min()}}},
    {"zero with a huge exponent", kStart + "asl=0e99999999999;agl=000.000", 2,
     {{"asl", 0}, {"agl", 0}}},
    // Just below the midpoint between two floats, where rounding first to double goes wrong.
    {"correctly rounded", kStart + "asl=1.00000017881393432617187499;agl=0.1;mbr=16777217", 3,
     {{"asl", 0x1.000002p0f}, {"agl", 0.1f}, {"mbr", 16777216}}},
    // Short enough for a double, whose nearest value is that midpoint.
    {"near a midpoint", kStart + "asl=1.0000001788139343;agl=1.0000001788139344", 2,
     {{"asl", 0x1.000002p0f}, {"agl", 0x1.000004p0f}}},
    {"midpoint rounds to even", kStart + "asl=1.000000178813934326171875", 1,
     {{"asl", 0x1.000004p0f}}},
    {"many digits", kStart + "asl=" + std::string(500, '0') + "1." + std::string(500, '0') + "1", 1,
     {{"asl", 1}}},
    {"NUL inside", std::string(kStart + "asl=1;agl=2").insert(kStart.size() + 5, 1, '\0'), 1,
     {{"asl", 1}}},
    {"bytes above 127 stop a number", kStart + "asl=5\xe9;agl=1", 1, {{"asl", 5}}},
};
// clang-format on

class DecodeCases : public testing::TestWithParam<Case> {};

// Decodes into a record full of old values, so each row checks both the result and that fields
// past the point of failure keep what they held.
TEST_P(DecodeCases, AssignsWhatMatches) {
  const Case& c = GetParam();
  TelemetryRecord record = OldRecord();
  // The text is what a C string of it holds, so a NUL inside ends it.
  EXPECT_EQ(DecodeDatagram(c.text.c_str(), record), c.result);
  // Runs even when the result was wrong, as EXPECT does not end the test; a failing row then
  // reports its fields as well.
  ExpectFields(record, c.numbers, c.texts);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "prefix in other
// case" becomes "prefix_in_other_case". Two rows must not become equal this way, because names
// within a suite have to be unique.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for negative values other than EOF, which a
    // signed char can hold.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Makes every row of kCases a test of its own, so one failing row does not hide the rest and can
// be run by its name.
INSTANTIATE_TEST_SUITE_P(Texts, DecodeCases, testing::ValuesIn(kCases), CaseName);

TEST(DecodeDatagram, WellFormedDatagramAssignsAllFields) {
  TelemetryRecord record;
  // 41 is 38 numbers plus 3 texts; the src prefix is matched but not counted. ASSERT stops here on
  // a short decode, where the values below would mean little.
  ASSERT_EQ(DecodeDatagram(kDatagram.c_str(), record), 41);
  // Exact equality is intended: the decoder must give the same nearest float as the compiler gives
  // for the literal.
  EXPECT_EQ(record.asl, 1523.456787f);
  EXPECT_EQ(record.vvi, -2.54f);
  EXPECT_EQ(record.ias, 154.333328f);
  EXPECT_EQ(record.tki, 3200.0f);
  EXPECT_EQ(record.egr, 615.5f);
  EXPECT_EQ(record.hdg, 4.712389f);
  EXPECT_EQ(record.ded, 0.0f);
  EXPECT_STREQ(record.mod, "NAV");
  EXPECT_STREQ(record.sub, "ROUTE");
  EXPECT_STREQ(record.acs, "OFF");
}

// Builds the text from the table and then reads members by name, which ties the order of the table
// to the members it points to. An exchange of two entries' member pointers would put, say, 12
// where 13 is expected.
TEST(DecodeDatagram, FieldsAreInDatagramOrder) {
  // Each number's value is its position, so a field decoded into the wrong member shows.
  std::string text = "src=export.lua;";
  for (int i = 0; i < kTelemetryFieldCount; ++i) {
    // Separators go between fields and not after the last, giving "asl=1;agl=2" and so on up to
    // "acs=41".
    if (i > 0) text += ';';
    text += std::string(kTelemetryFields[i].key) + "=" + std::to_string(i + 1);
  }
  TelemetryRecord record;
  ASSERT_EQ(DecodeDatagram(text.c_str(), record), 41);
  EXPECT_EQ(record.asl, 1);
  EXPECT_EQ(record.agl, 2);
  EXPECT_EQ(record.mch, 12);
  EXPECT_EQ(record.ias, 13);
  EXPECT_EQ(record.tki, 18);
  EXPECT_EQ(record.rpl, 21);
  EXPECT_EQ(record.egr, 24);
  EXPECT_EQ(record.hdg, 37);
  EXPECT_EQ(record.ded, 38);
  // The three texts come after the 38 numbers, so their positions arrive as the digit strings 39
  // to 41.
  EXPECT_STREQ(record.mod, "39");
  EXPECT_STREQ(record.sub, "40");
  EXPECT_STREQ(record.acs, "41");
}

TEST(DecodeDatagram, LineEndIsAnyWhiteSpaceAndTrailingTextIsIgnored) {
  // Drops the final line feed, so that each ending below stands alone, the empty one included.
  std::string body = kDatagram.substr(0, kDatagram.size() - 1);
  for (const std::string& end : {std::string(), std::string("\r\n"), std::string(" \t\n\n"),
                                 std::string(";extra"), std::string(" extra;x=1")}) {
    TelemetryRecord record;
    // The count stays 41 for every ending: the last text stops at white space, ';' or the end, and
    // whatever follows it takes no part in the result.
    EXPECT_EQ(DecodeDatagram((body + end).c_str(), record), 41) << end;
    EXPECT_STREQ(record.acs, "OFF") << end;
  }
}

TEST(DecodeDatagram, TextEndsAtWhiteSpaceSeparatorOrEnd) {
  // Keeps the 38 numbers and the ';' after ded, so a result below is 38 plus the number of texts
  // that matched.
  const std::string numbers = kDatagram.substr(0, kDatagram.find("mod="));
  struct TextCase {
    std::string tail;
    int result;
    const char* mod;
    const char* sub;
    const char* acs;
  } cases[] = {
      {"mod= \tNAV;sub=ROUTE;acs=OFF", 41, "NAV", "ROUTE", "OFF"},
      {"mod=N A;sub=ROUTE;acs=OFF", 39, "N", "old", "old"},
      {"mod=;sub=ROUTE;acs=OFF", 38, "old", "old", "old"},
      {"mod=NAV;sub=;acs=OFF", 39, "NAV", "old", "old"},
      {"mod=NAV;sub=ROUTE;acs=", 40, "NAV", "ROUTE", "old"},
      {"mod=NAV;sub=ROUTE;acs=  ", 40, "NAV", "ROUTE", "old"},
      {"mod=a=b,c\xff;sub=1.5;acs=x=y", 41, "a=b,c\xff", "1.5", "x=y"},
  };
  // An empty text does not match, so "mod=;" stops at 38. In "mod=N A" the text ends at the space,
  // which is then not the ';' that must follow: N is stored, the result is 39, and sub and acs
  // stay old. White space before a text is skipped, while '=', ',' and bytes above 127 belong to
  // it.
  for (const TextCase& c : cases) {
    TelemetryRecord record = OldRecord();
    EXPECT_EQ(DecodeDatagram((numbers + c.tail).c_str(), record), c.result) << c.tail;
    EXPECT_STREQ(record.mod, c.mod) << c.tail;
    EXPECT_STREQ(record.sub, c.sub) << c.tail;
    EXPECT_STREQ(record.acs, c.acs) << c.tail;
  }
}

TEST(DecodeDatagram, TextLongerThanItsMemberIsCutAndSkipped) {
  const std::string numbers = kDatagram.substr(0, kDatagram.find("mod="));
  // 3000 characters are meant to exceed the member by far. The fields behind them prove that the
  // surplus is consumed: if decoding resumed where the copy stopped, the next character would be
  // 'm' instead of ';' and the count would end at 39.
  std::string text = numbers + "mod=" + std::string(3000, 'm') + ";sub=S;acs=A";
  TelemetryRecord record;
  ASSERT_EQ(DecodeDatagram(text.c_str(), record), 41);
  // One byte of the member is kept for the terminator.
  EXPECT_EQ(std::strlen(record.mod), kTelemetryTextSize - 1);
  EXPECT_STREQ(record.sub, "S");
  EXPECT_STREQ(record.acs, "A");
}

TEST(DecodeDatagram, LaterDatagramKeepsFieldsItDoesNotReach) {
  TelemetryRecord record;
  ASSERT_EQ(DecodeDatagram(kDatagram.c_str(), record), 41);
  // A copy taken before the second decode, to compare the unreached fields with.
  TelemetryRecord first = record;
  // The second datagram stops after field 10 (rpi).
  std::string second =
      kStart + "asl=1;agl=2;mbr=3;vvi=4;aoa=5;bal=6;pit=7;bnk=8;yaw=9;rpi=10;rbk=oops";
  // "oops" is no number, so decoding stops at field 11 with 10 fields assigned.
  ASSERT_EQ(DecodeDatagram(second.c_str(), record), 10);
  for (int i = 0; i < kTelemetryFieldCount; ++i) {
    const TelemetryField& field = kTelemetryFields[i];
    // Indexes 0 to 9 are the fields asl to rpi, all numeric, so the number pointer needs no test
    // here. Their expected values are their positions, 1 to 10.
    if (i < 10) {
      EXPECT_EQ(record.*field.number, static_cast<float>(i + 1)) << field.key;
    } else if (field.number) {
      EXPECT_EQ(record.*field.number, first.*field.number) << field.key;
    } else {
      EXPECT_STREQ(record.*field.text, first.*field.text) << field.key;
    }
  }
}

TEST(DecodeDatagram, NumberReadsTheSameBeforeASeparatorAndAtTheEnd) {
  // A number between two ';' is read by the fast path where it has its form, one at the end of
  // the text always by the general rule; both must give the same float.
  // Kept in rows, as the table it is.
  // clang-format off
  const char* numbers[] = {"0",         "-0",        "7",           "1523.456787",
                           "-2.540000", "0.000001",  "999999.999999", "16777217",
                           "123456.78901234", "12345678901234", "123456789012345",
                           "1234567890123456", "1.0000001788139343", "1.0000001788139344",
                           "0.1",       "5.",        ".5",          "-.25",
                           "12345678.5", "1e5",      "00000000000042.5", "3.4028235e38"};
  // clang-format on
  for (const char* number : numbers) {
    TelemetryRecord between, atEnd;
    // The result is 2 because agl=1 follows; the ';' before it is what gives the number its
    // closing separator.
    ASSERT_EQ(DecodeDatagram((kStart + "asl=" + number + ";agl=1").c_str(), between), 2) << number;
    ASSERT_EQ(DecodeDatagram((kStart + "asl=" + number).c_str(), atEnd), 1) << number;
    // Compares bits, so that "-0" must keep its sign on both paths.
    EXPECT_EQ(Bits(between.asl), Bits(atEnd.asl)) << number;
  }
}

TEST(DecodeDatagram, PointIsTheDecimalSeparatorWhateverTheLocale) {
  // Copied into a string because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "French_France.1252", "fr-FR"};
  bool found = false;
  for (const char* name : names) {
    // setlocale returns null for a locale that is not installed. One that is accepted must also
    // really use a comma, or the test would prove nothing.
    if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      found = true;
      break;
    }
  }
  TelemetryRecord record;
  int result = DecodeDatagram((kStart + "asl=12.5;agl=3,5").c_str(), record);
  // Restored before any check or skip, so that no way out of the test leaves the changed locale to
  // the tests after it.
  std::setlocale(LC_ALL, old.c_str());
  if (!found) GTEST_SKIP() << "no locale with a decimal comma here";
  // Both fields count: "12.5" is read whole, and "3,5" gives 3 and stops at the comma. A decoder
  // that followed the locale would stop asl at the point, with 12 and a result of 1.
  EXPECT_EQ(result, 2);
  EXPECT_EQ(record.asl, 12.5f);
  EXPECT_EQ(record.agl, 3);
}

}  // namespace
