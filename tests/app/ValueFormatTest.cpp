// The texts of the shown values: every rule, the altitude marker, bad floats and the widening.
#include "app/ValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kLargest = std::numeric_limits<float>::max();
// The first value too large for a 32-bit integer, and exact as a float. Its negative still fits,
// so the two limits are not symmetric.
constexpr float kTwoTo31 = 2147483648.0f;

// Fills the buffer with a byte that no rule writes, so a missing terminator or a stray write
// shows.
struct Filled {
  Filled() { std::memset(text, '#', sizeof text); }
  ValueText text;
};

// Searches for the terminator within the buffer only; building a string from the bare pointer
// would read past the end if a rule forgot it. In that case the failure is recorded and the whole
// buffer returned, so the comparison shows what was written.
std::string Text(const ValueText& text) {
  const void* end = std::memchr(text, '\0', kValueTextSize);
  if (end == nullptr) {
    ADD_FAILURE() << "no NUL within the buffer";
    return std::string(text, kValueTextSize);
  }
  return std::string(text, static_cast<const char*>(end));
}

struct OneValueCase {
  float value;
  const char* shown;
};

// Takes any rule that formats a single float. Each case gets a freshly filled buffer, so the text
// or terminator of an earlier case cannot hide a missing one.
void ExpectEach(void (*format)(float, ValueText&), std::initializer_list<OneValueCase> cases) {
  for (const OneValueCase& c : cases) {
    Filled buffer;
    format(c.value, buffer.text);
    EXPECT_EQ(Text(buffer.text), c.shown) << "value " << c.value;
  }
}

// The order is convert, truncate, then cut to five characters, the minus sign included: -3429
// becomes -12344.4, then -12344, then "-1234". The range counts after the conversion: 6.0e8 would
// fit an integer itself, but times 3.6 it is 2.16e9 and shows dashes.
TEST(ValueFormat, SpeedIsKilometresPerHourFromMetresPerSecond) {
  ExpectEach(FormatSpeed, {
                              {100.0f, "360"},
                              {27.78f, "100"},  // 100.008
                              {0.0f, "0"},
                              {0.27f, "0"},         // 0.972
                              {-0.2f, "0"},         // -0.72 truncates toward zero
                              {-0.5f, "-1"},        // -1.8
                              {-342.8f, "-1234"},   // -1234.08
                              {-3429.0f, "-1234"},  // -12344.4
                              {70.0f, "252"},
                              {27777.9f, "10000"},
                              {6.0e8f, "----"},  // beyond 2^31 km/h
                          });
}

// The cut drops trailing digits without any sign of it, so 123456 and 12345 look the same. Floats
// near 2^31 are 128 apart below it and 256 apart above, which gives the two neighbours tested
// here.
TEST(ValueFormat, WholeValuesTruncateTowardZeroAndKeepFiveCharacters) {
  ExpectEach(FormatWhole, {
                              {0.0f, "0"},
                              {-0.0f, "0"},
                              {2.9f, "2"},
                              {-2.9f, "-2"},
                              {87.5f, "87"},
                              {-1234.0f, "-1234"},
                              {-12345.0f, "-1234"},
                              {12345.0f, "12345"},
                              {123456.0f, "12345"},
                              {kTwoTo31, "----"},
                              {-kTwoTo31, "-2147"},      // the smallest 32-bit integer still fits
                              {2147483520.0f, "21474"},  // the largest float below 2^31
                              {-2147483904.0f, "----"},  // the next float below -2^31
                          });
}

// The factor is 180 / 3.14, and truncation makes the difference visible: 1.57 gives 90, while with
// a more exact pi it would be 89.95 and show 89. A full turn of 6.2831853 comes to about 360.18,
// still 360.
TEST(ValueFormat, HeadingIsDegreesWithThreePointOneFour) {
  ExpectEach(FormatHeading, {
                                {1.57f, "90"},
                                {-1.57f, "-90"},
                                {6.28f, "360"},
                                {3.14f, "180"},
                                {0.0f, "0"},
                                {6.2831853f, "360"},  // a full turn by pi still shows 360
                                {4.0e7f, "----"},     // beyond 2^31 degrees
                            });
}

// The level is compared with the value before truncation, and reaching it is enough: 1999.9 warns,
// 2000 does not.
TEST(ValueFormat, FuelWarnsBelowTwoThousand) {
  ExpectEach(FormatFuel, {
                             {1999.9f, "WARN"},
                             {2000.0f, "2000"},
                             {2000.9f, "2000"},
                             {123456.0f, "12345"},
                             {0.0f, "WARN"},
                             {-5.0f, "WARN"},
                             {-kTwoTo31, "WARN"},
                             {kTwoTo31, "----"},
                         });
}

// NaN compares false with every number, so a range test has to be written so that NaN fails it;
// converting it to an integer would be undefined. For fuel, minus infinity lies below the warning
// level and yet shows dashes, so the range is tested before the warning.
TEST(ValueFormat, IntegerRulesShowDashesForWhatTheyCannotShow) {
  for (auto format : {FormatSpeed, FormatWhole, FormatHeading, FormatFuel}) {
    ExpectEach(format, {
                           {kNaN, "----"},
                           {-kNaN, "----"},
                           {kInfinity, "----"},
                           {-kInfinity, "----"},
                           {kLargest, "----"},
                           {-kLargest, "----"},
                       });
  }
}

// The value is written with six decimals and then cut, not rounded to the width: 0.9994 becomes
// 0.999400 and shows 0.999. No integer is involved, so there is no limit at 2^31 and only NaN and
// the infinities show dashes.
TEST(ValueFormat, MachKeepsFiveCharactersOfSixDecimals) {
  ExpectEach(FormatMach, {
                             {0.85f, "0.850"},
                             {12.5f, "12.50"},
                             {-0.5f, "-0.50"},
                             {0.0f, "0.000"},
                             {-0.0f, "-0.00"},       // as "%f" writes a negative zero
                             {0.9999997f, "1.000"},  // six decimals round up before the cut
                             {0.9994f, "0.999"},
                             {123456.7f, "12345"},
                             {-123456.7f, "-1234"},
                             {kLargest, "34028"},  // every finite value follows the rule
                             {-kLargest, "-3402"},
                             {std::numeric_limits<float>::denorm_min(), "0.000"},
                             {kNaN, "----"},
                             {-kNaN, "----"},
                             {kInfinity, "----"},
                             {-kInfinity, "----"},
                         });
}

// The C library's "%f" and "%d", cut to five characters, over a sweep of values of every size.
TEST(ValueFormat, AgreesWithPrintfAcrossMagnitudes) {
  // Steps by an uneven factor so that the digits vary from one value to the next. The upper bound
  // stays below 2^31, which keeps the conversion to int further down defined.
  for (float magnitude = 1e-3f; magnitude < 1e9f; magnitude *= 1.37f) {
    // The neighbouring float toward zero, which catches a result that is off by the last bit.
    float below = std::nextafter(magnitude, 0.0f);
    for (float value : {magnitude, -magnitude, below, -below}) {
      // Ample room: below 1e9 the text has at most a sign, nine digits, the point and six
      // decimals, 17 characters.
      char full[64];
      std::snprintf(full, sizeof full, "%f", static_cast<double>(value));
      Filled mach;
      FormatMach(value, mach.text);
      EXPECT_EQ(Text(mach.text), std::string(full).substr(0, 5)) << "Mach " << full;

      // The cast truncates toward zero just as the rule does, so the two can be compared directly.
      std::snprintf(full, sizeof full, "%d", static_cast<int>(value));
      Filled whole;
      FormatWhole(value, whole.text);
      EXPECT_EQ(Text(whole.text), std::string(full).substr(0, 5)) << "whole " << value;
    }
  }
}

struct AltitudeCase {
  float asl;
  float agl;
  const char* shown;
};

// Equal heights show asl alone; otherwise agl is shown, with r as the fifth character. A text of
// three characters ends before that place, so 123 stays "123"; 1234 gains the mark, and 12345
// loses its last digit to it. Dashes are never marked, although they are four characters long.
TEST(ValueFormat, AltitudeShowsSeaLevelWhenEqualElseMarkedGroundLevel) {
  constexpr float kOther = 5.0f;  // an asl that differs, so agl is shown
  const AltitudeCase cases[] = {
      // The marker goes at index 4: beyond a short text, after four characters, over a fifth.
      {kOther, 7.0f, "7"},
      {kOther, 42.0f, "42"},
      {kOther, 123.0f, "123"},
      {kOther, 1234.0f, "1234r"},
      {kOther, 12345.0f, "1234r"},
      {kOther, -123.0f, "-123r"},
      {kOther, -1234.0f, "-123r"},
      {kOther, 0.0f, "0"},
      {kOther, 1234.9f, "1234r"},
      // Equal: asl, unmarked.
      {1234.0f, 1234.0f, "1234"},
      {850.0f, 850.0f, "850"},
      {12345.0f, 12345.0f, "12345"},
      {0.0f, -0.0f, "0"},  // equal as numbers
      // Different: agl.
      {900.0f, 850.0f, "850"},
      {1500.0f, 1200.0f, "1200r"},
      {1234.5f, 1234.0f, "1234r"},
      // Not a number never equals, so agl is shown.
      {kNaN, 1234.0f, "1234r"},
      {kNaN, 42.0f, "42"},
      {1234.0f, kNaN, "----"},
      {kNaN, kNaN, "----"},
      {kInfinity, kInfinity, "----"},
      {1234.0f, kInfinity, "----"},
      {1234.0f, -kInfinity, "----"},
      {1234.0f, kTwoTo31, "----"},
      {1234.0f, -kTwoTo31, "-214r"},
      {1234.0f, kLargest, "----"},
  };
  for (const AltitudeCase& c : cases) {
    Filled buffer;
    FormatAltitude(c.asl, c.agl, buffer.text);
    EXPECT_EQ(Text(buffer.text), c.shown) << "asl " << c.asl << ", agl " << c.agl;
  }
}

TEST(ValueFormat, WideningCopiesEveryCharacterAndTheEnd) {
  for (const char* narrow : {"", "0", "-123r", "WARN", "0.850", "----"}) {
    ValueText text;
    std::strcpy(text, narrow);
    WideValueText wide;
    // Counts wide characters, not bytes, so the whole buffer is filled and a terminator that was
    // not copied shows in the comparison.
    std::wmemset(wide, L'#', kValueTextSize);
    WidenValueText(text, wide);
    EXPECT_EQ(std::wstring(wide), std::wstring(narrow, narrow + std::strlen(narrow)));
  }
}

// The last place is kept for the terminator, so a full buffer loses its last character and the
// result is still a proper string.
TEST(ValueFormat, WideningStopsAtTheBufferEvenWithoutTerminator) {
  ValueText text;
  std::memset(text, '7', sizeof text);
  WideValueText wide;
  WidenValueText(text, wide);
  EXPECT_EQ(std::wstring(wide), std::wstring(kValueTextSize - 1, L'7'));
}

}  // namespace

namespace {

struct RuleCase {
  const char* what;
  ValueRule rule;
  // Matters only when the rule has a ground marker: the cases without one pass 0 here and still
  // show value.
  float value, aboveGround;
  const char* shown;
};

// Starts from the default rule, so each case states just what it changes. The lambdas capture
// nothing, which lets them convert to this plain function pointer.
ValueRule With(void (*change)(ValueRule&)) {
  ValueRule rule;
  change(rule);
  return rule;
}

TEST(ValueFormat, APageFilesOptionsChangeOnlyWhatTheySay) {
  // With decimals the value is rounded, -2.56 to -2.6, while whole numbers are truncated. The sign
  // counts toward chars, so seven leave six digits of -1234567. A tooWideText replaces the cut:
  // 123456 needs six places and shows "+++", while 12345 fits. The marker takes the last of the
  // chars places, so six of them hold "12345g".
  const RuleCase cases[] = {
      {"decimals round", With([](ValueRule& r) { r.decimals = 1; }), -2.56f, 0, "-2.6"},
      {"chars cut", With([](ValueRule& r) { r.chars = 3; }), 12345.0f, 0, "123"},
      {"chars widen", With([](ValueRule& r) { r.chars = 7; }), -1234567.0f, 0, "-123456"},
      {"too wide", With([](ValueRule& r) { std::strcpy(r.tooWideText, "+++"); }), 123456.0f, 0,
       "+++"},
      {"fits", With([](ValueRule& r) { std::strcpy(r.tooWideText, "+++"); }), 12345.0f, 0, "12345"},
      {"invalid", With([](ValueRule& r) { std::strcpy(r.invalidText, "n/a"); }), NAN, 0, "n/a"},
      {"warn with decimals", With([](ValueRule& r) {
         r.decimals = 2;
         r.warns = true;
         r.warnBelow = 1;
         std::strcpy(r.warnText, "LOW");
       }),
       0.99f, 0, "LOW"},
      {"marker at the sixth", With([](ValueRule& r) {
         r.chars = 6;
         r.groundMarker = 'g';
       }),
       40000.0f, 12345.0f, "12345g"},
      {"marker unmarked when equal", With([](ValueRule& r) {
         r.chars = 6;
         r.groundMarker = 'g';
       }),
       12345.0f, 12345.0f, "12345"},
      {"offset keeps minus zero of decimals", With([](ValueRule& r) { r.decimals = 1; }), -0.0f, 0,
       "-0.0"},
  };
  for (const RuleCase& c : cases) {
    Filled buffer;
    FormatValue(c.rule, c.value, c.aboveGround, buffer.text);
    EXPECT_EQ(Text(buffer.text), c.shown) << c.what;
  }
}

}  // namespace
