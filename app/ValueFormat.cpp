// Formatting of the shown flight values: truncation to an integer, decimal text, five characters.
#include "app/ValueFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

// "-2147483648" and its NUL.
constexpr std::size_t kIntegerTextSize = 12;
// "%f" of the largest float: sign, 39 digits, point, six decimals, NUL.
constexpr std::size_t kFixedTextSize = 48;

// Truncates toward zero; false when the value is not a number or its truncation does not fit
// 32 bits, where a plain conversion would be undefined.
bool Truncate(double value, std::int32_t& integer) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
  integer = static_cast<std::int32_t>(value);
  return true;
}

void SetInvalid(ValueText& text) { std::memcpy(text, kInvalidValueText, sizeof kInvalidValueText); }

// The first five characters of `source` (or all of it when shorter).
void TakeFive(const char* source, ValueText& text) {
  std::size_t length = 0;
  while (length + 1 < kValueTextSize && source[length] != '\0') {
    text[length] = source[length];
    ++length;
  }
  text[length] = '\0';
}

// "%d" of the integer, NUL-terminated, whatever the locale.
void WriteInteger(std::int32_t integer, char (&full)[kIntegerTextSize]) {
  std::to_chars_result result = std::to_chars(full, full + kIntegerTextSize - 1, integer);
  *result.ptr = '\0';
}

void FormatInteger(std::int32_t integer, ValueText& text) {
  char full[kIntegerTextSize];
  WriteInteger(integer, full);
  TakeFive(full, text);
}

void FormatTruncated(double value, ValueText& text) {
  std::int32_t integer;
  if (Truncate(value, integer)) {
    FormatInteger(integer, text);
  } else {
    SetInvalid(text);
  }
}

}  // namespace

void FormatSpeed(float ias, ValueText& text) {
  FormatTruncated(static_cast<double>(ias) * 3.6, text);
}

void FormatWhole(float value, ValueText& text) { FormatTruncated(value, text); }

void FormatAltitude(float asl, float agl, ValueText& text) {
  if (agl == asl) {
    FormatTruncated(asl, text);
    return;
  }
  std::int32_t integer;
  if (!Truncate(agl, integer)) {
    SetInvalid(text);
    return;
  }
  char full[kIntegerTextSize];
  WriteInteger(integer, full);
  // The marker replaces the fifth character, or follows a four-character text; a shorter text
  // ends before it, so it does not show.
  constexpr std::size_t kMarkerIndex = 4;
  if (std::strlen(full) >= kMarkerIndex) {
    if (full[kMarkerIndex] == '\0') full[kMarkerIndex + 1] = '\0';
    full[kMarkerIndex] = 'r';
  }
  TakeFive(full, text);
}

// The divisor is 3.14, not pi, so that 6.28 shows as 360.
void FormatHeading(float hdg, ValueText& text) {
  FormatTruncated(static_cast<double>(hdg) * 180.0 / 3.14, text);
}

void FormatMach(float mch, ValueText& text) {
  if (!std::isfinite(mch)) {
    SetInvalid(text);
    return;
  }
  char full[kFixedTextSize];
  constexpr int kDecimals = 6;
  double value = mch;
  std::to_chars_result result =
      std::to_chars(full, full + kFixedTextSize - 1, value, std::chars_format::fixed, kDecimals);
  if (result.ec != std::errc()) {
    SetInvalid(text);
    return;
  }
  *result.ptr = '\0';
  TakeFive(full, text);
}

void FormatFuel(float tki, ValueText& text) {
  constexpr std::int32_t kWarnBelow = 2000;
  std::int32_t integer;
  if (!Truncate(tki, integer)) {
    SetInvalid(text);
  } else if (integer < kWarnBelow) {
    std::memcpy(text, "WARN", sizeof "WARN");
  } else {
    FormatInteger(integer, text);
  }
}

void WidenValueText(const ValueText& text, WideValueText& wide) {
  std::size_t i = 0;
  for (; i + 1 < kValueTextSize && text[i] != '\0'; ++i) {
    wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  }
  wide[i] = L'\0';
}
