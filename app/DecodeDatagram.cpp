// Decoding of the telemetry datagram: literal keys, decimal numbers and text tokens, in order.
#include "app/DecodeDatagram.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#define NUMBER(key) {#key, &TelemetryRecord::key, nullptr}
#define TEXT(key) {#key, nullptr, &TelemetryRecord::key}
const TelemetryField kTelemetryFields[kTelemetryFieldCount] = {
    NUMBER(asl), NUMBER(agl), NUMBER(mbr), NUMBER(vvi), NUMBER(aoa), NUMBER(bal), NUMBER(pit),
    NUMBER(bnk), NUMBER(yaw), NUMBER(rpi), NUMBER(rbk), NUMBER(mch), NUMBER(ias), NUMBER(tas),
    NUMBER(ras), NUMBER(glo), NUMBER(noz), NUMBER(tki), NUMBER(tke), NUMBER(flw), NUMBER(rpl),
    NUMBER(rpr), NUMBER(egl), NUMBER(egr), NUMBER(lnd), NUMBER(brk), NUMBER(epu), NUMBER(oil),
    NUMBER(chf), NUMBER(flr), NUMBER(loc), NUMBER(gds), NUMBER(crs), NUMBER(rmi), NUMBER(dis),
    NUMBER(bea), NUMBER(hdg), NUMBER(ded), TEXT(mod),   TEXT(sub),   TEXT(acs),
};
#undef NUMBER
#undef TEXT

namespace {

constexpr char kPrefix[] = "src=export.lua;";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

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

// Reads a number as the C library's %f does, after its white space; null when there is none.
const char* ReadNumber(const char* p, float& value) {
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

// Reads a text token, which ends at white space, at ';' or at the end of the text; null when
// it would be empty. A token too long for the member is cut to fit, and skipped whole.
const char* ReadText(const char* p, TelemetryText& text) {
  const char* end = p;
  while (*end != '\0' && *end != ';' && !IsSpace(*end)) ++end;
  if (end == p) return nullptr;
  std::size_t length = static_cast<std::size_t>(end - p);
  if (length > kTelemetryTextSize - 1) length = kTelemetryTextSize - 1;
  std::memcpy(text, p, length);
  text[length] = '\0';
  return end;
}

// Matches `literal` at `p`, moving `p` past what matched, up to the first difference.
bool MatchLiteral(const char*& p, const char* literal) {
  for (; *literal != '\0'; ++literal, ++p) {
    if (*p != *literal) return false;
  }
  return true;
}

}  // namespace

int DecodeDatagram(const char* text, TelemetryRecord& record) {
  int assigned = 0;
  const char* p = text;
  for (int i = 0; i < kTelemetryFieldCount; ++i) {
    const TelemetryField& field = kTelemetryFields[i];
    if (!MatchLiteral(p, i == 0 ? kPrefix : ";") || !MatchLiteral(p, field.key) ||
        !MatchLiteral(p, "=")) {
      break;
    }
    p = SkipSpace(p);
    if (*p == '\0') break;
    const char* end =
        field.number ? ReadNumber(p, record.*field.number) : ReadText(p, record.*field.text);
    if (end == nullptr) return assigned;
    p = end;
    ++assigned;
  }
  // Like sscanf: running out of text before anything was assigned gives -1.
  return (*p == '\0' && assigned == 0) ? -1 : assigned;
}
