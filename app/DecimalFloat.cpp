// Decimal numbers to floats: the longest number at the text, converted by the library.
#include "app/DecimalFloat.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipDigits(const char* p) {
  while (IsDigit(*p)) ++p;
  return p;
}

// End of the longest unsigned decimal number at `p`: digits with at most one '.', then an
// exponent only when it has digits. Returns `p` when no number starts there.
const char* ScanNumber(const char* p) {
  const char* end = SkipDigits(p);
  bool digits = end != p;
  if (*end == '.') {
    const char* fraction = end + 1;
    end = SkipDigits(fraction);
    digits = digits || end != fraction;
  }
  if (!digits) return p;
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (IsDigit(*exponent)) end = SkipDigits(exponent);
  }
  return end;
}

// Whether a number that does not fit a float is too large rather than too small: the decimal
// exponent of its first significant digit tells. Such a number has a non-zero digit.
bool IsTooLarge(const char* begin, const char* end) {
  const char* point = SkipDigits(begin);
  const char* first = begin;
  while (first != end && (*first == '0' || *first == '.')) ++first;
  long long leading = first < point ? point - first - 1 : point - first;
  const char* p = first;
  while (p != end && *p != 'e' && *p != 'E') ++p;
  long long exponent = 0;
  if (p != end) {
    ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // Past 10^15 the answer cannot change for any text in memory, and nothing overflows.
    for (; p != end && exponent < 1000000000000000; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  return leading + exponent >= 0;
}

}  // namespace

const char* ReadDecimalFloat(const char* p, float& value) {
  bool negative = *p == '-';
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  const char* end = ScanNumber(digits);
  if (end == digits) return nullptr;
  float magnitude = 0;
  if (std::from_chars(digits, end, magnitude).ec == std::errc::result_out_of_range) {
    magnitude = IsTooLarge(digits, end) ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  value = negative ? -magnitude : magnitude;
  return end;
}
