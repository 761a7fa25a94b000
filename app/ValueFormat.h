// The texts of the shown flight values: a few characters each, by the rules a value is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/ValueUnit.h"

// The most characters a value may show, and its buffer with the NUL.
constexpr int kMaxValueChars = 12;
constexpr std::size_t kValueTextSize = kMaxValueChars + 1;
using ValueText = char[kValueTextSize];
using WideValueText = wchar_t[kValueTextSize];
// The most decimals a value may show: those of "%f".
constexpr int kMaxValueDecimals = 6;

// How one datagram number becomes its text.
struct ValueRule {
  ValueConversion conversion;
  // 0: the whole number, truncated toward zero ("%d"); else that many decimals, rounded as
  // "%.*f" rounds.
  int decimals = 0;
  // The text is cut to this many characters (1 to kMaxValueChars).
  int chars = 5;
  // Not NUL: the value is the altitude above sea level, and when the height above ground differs
  // from it the height is shown instead, with this marker as its last character (of chars), or
  // after a text one shorter; a shorter text ends before it, so it does not show.
  char groundMarker = '\0';
  // When warns, a value below warnBelow (the whole number, truncated) shows warnText.
  bool warns = false;
  std::int32_t warnBelow = 0;
  ValueText warnText = "WARN";
  // Shown when the value is not a number, is infinite or is beyond 32 bits as a whole number.
  ValueText invalidText = "----";
  // Not empty: shown in place of a text longer than chars, which is otherwise cut.
  ValueText tooWideText = "";
};

// The text of value by the rule; aboveGround is read only for a rule with a ground marker.
void FormatValue(const ValueRule& rule, float value, float aboveGround, ValueText& text);

// The built-in pages' rules, each as a rule and as a function of its values.
extern const ValueRule kSpeedRule;     // km/h from m/s
extern const ValueRule kWholeRule;     // the whole number as sent
extern const ValueRule kAltitudeRule;  // above sea level, or above ground marked "r"
extern const ValueRule kHeadingRule;   // degrees from radians, divided by 3.14 (6.28 shows 360)
extern const ValueRule kMachRule;      // "%f", six decimals, cut
extern const ValueRule kFuelRule;      // kg, "WARN" below 2000

void FormatSpeed(float ias, ValueText& text);
void FormatWhole(float value, ValueText& text);
void FormatAltitude(float asl, float agl, ValueText& text);
void FormatHeading(float hdg, ValueText& text);
void FormatMach(float mch, ValueText& text);
void FormatFuel(float tki, ValueText& text);

// The same text as wide characters, for SetText; each byte is a Latin-1 character.
void WidenValueText(const ValueText& text, WideValueText& wide);
