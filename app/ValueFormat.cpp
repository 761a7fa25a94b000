// Formatting of the shown flight values: conversion, truncation or rounding, the cut, the marker
// and the warning.
#include "app/ValueFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// "%f" of the largest double: sign, 309 digits, point, six decimals, NUL.
constexpr std::size_t kFullTextSize = 320;

// Truncates toward zero; false when the value is not a number or its truncation does not fit
// 32 bits, where a plain conversion would be undefined.
bool Truncate(double value, std::int32_t& integer) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
  integer = static_cast<std::int32_t>(value);
  return true;
}

void Copy(const ValueText& source, ValueText& text) { std::memcpy(text, source, sizeof text); }

// The first `chars` characters of `source` (or all of it when shorter).
void Take(const char* source, int chars, ValueText& text) {
  int length = 0;
  while (length < chars && source[length] != '\0') {
    text[length] = source[length];
    ++length;
  }
  text[length] = '\0';
}

// The text of a number in range: the whole number, or the decimals; false when it has none.
bool WriteNumber(const ValueRule& rule, double value, std::int32_t integer,
                 char (&full)[kFullTextSize]) {
  const std::to_chars_result result = rule.decimals == 0
                                          ? std::to_chars(full, full + kFullTextSize - 1, integer)
                                          : std::to_chars(full, full + kFullTextSize - 1, value,
                                                          std::chars_format::fixed, rule.decimals);
  if (result.ec != std::errc()) return false;
  *result.ptr = '\0';
  return true;
}

}  // namespace

void FormatValue(const ValueRule& rule, float value, float aboveGround, ValueText& text) {
  const bool marked = rule.groundMarker != '\0' && !(aboveGround == value);
  double shown = ConvertValue(rule.conversion, marked ? aboveGround : value);
  // Twice a float's relative error, away from zero.
  constexpr double kFloatError = 2.4e-7;
  if (rule.conversion.settles && rule.decimals == 0) shown += shown * kFloatError;
  std::int32_t integer = 0;
  const bool showable = rule.decimals == 0 ? Truncate(shown, integer) : std::isfinite(shown);
  if (!showable) {
    Copy(rule.invalidText, text);
    return;
  }
  if (rule.warns && (rule.decimals == 0 ? integer < rule.warnBelow : shown < rule.warnBelow)) {
    Copy(rule.warnText, text);
    return;
  }
  char full[kFullTextSize];
  if (!WriteNumber(rule, shown, integer, full)) {
    Copy(rule.invalidText, text);
    return;
  }
  const std::size_t length = std::strlen(full);
  const std::size_t chars = static_cast<std::size_t>(rule.chars);
  if (length > chars && rule.tooWideText[0] != '\0') {
    Copy(rule.tooWideText, text);
    return;
  }
  const std::size_t markerIndex = chars - 1;
  if (marked && length >= markerIndex) {
    if (full[markerIndex] == '\0') full[markerIndex + 1] = '\0';
    full[markerIndex] = rule.groundMarker;
  }
  Take(full, rule.chars, text);
}

const ValueRule kSpeedRule = {{3.6, 1, 0}};
const ValueRule kWholeRule = {};
const ValueRule kAltitudeRule = [] {
  ValueRule rule;
  rule.groundMarker = 'r';
  return rule;
}();
const ValueRule kHeadingRule = {{180, 3.14, 0}};
const ValueRule kMachRule = [] {
  ValueRule rule;
  rule.decimals = kMaxValueDecimals;
  return rule;
}();
const ValueRule kFuelRule = [] {
  ValueRule rule;
  rule.warns = true;
  rule.warnBelow = 2000;
  return rule;
}();

void FormatSpeed(float ias, ValueText& text) { FormatValue(kSpeedRule, ias, ias, text); }
void FormatWhole(float value, ValueText& text) { FormatValue(kWholeRule, value, value, text); }
void FormatAltitude(float asl, float agl, ValueText& text) {
  FormatValue(kAltitudeRule, asl, agl, text);
}
void FormatHeading(float hdg, ValueText& text) { FormatValue(kHeadingRule, hdg, hdg, text); }
void FormatMach(float mch, ValueText& text) { FormatValue(kMachRule, mch, mch, text); }
void FormatFuel(float tki, ValueText& text) { FormatValue(kFuelRule, tki, tki, text); }

void WidenValueText(const ValueText& text, WideValueText& wide) {
  std::size_t i = 0;
  for (; i + 1 < kValueTextSize && text[i] != '\0'; ++i) {
    wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  }
  wide[i] = L'\0';
}
