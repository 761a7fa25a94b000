// Decoding of the telemetry datagram: literal keys, decimal numbers and text tokens, in order.
#include "app/DecodeDatagram.h"

#include "app/DecimalFloat.h"
#include "app/PlainDatagram.h"

#include <cstring>

// The entries read as a table.

// clang-format off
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
// clang-format on
#undef NUMBER
#undef TEXT

namespace {

constexpr char kPrefix[] = "src=export.lua;";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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

// The general rule, from field `first` on: `p` is at the prefix for the first field, at the ';'
// before the field otherwise. Returns the count as sscanf would, with `first` fields done.
int DecodeFields(const char* p, int first, TelemetryRecord& record) {
  int assigned = first;
  for (int i = first; i < kTelemetryFieldCount; ++i) {
    const TelemetryField& field = kTelemetryFields[i];
    if (!MatchLiteral(p, i == 0 ? kPrefix : ";") || !MatchLiteral(p, field.key) ||
        !MatchLiteral(p, "=")) {
      break;
    }
    while (IsSpace(*p)) ++p;
    if (*p == '\0') break;
    const char* next =
        field.number ? ReadDecimalFloat(p, record.*field.number) : ReadText(p, record.*field.text);
    if (next == nullptr) return assigned;
    p = next;
    ++assigned;
  }
  // Like sscanf: running out of text before anything was assigned gives -1.
  return (*p == '\0' && assigned == 0) ? -1 : assigned;
}

}  // namespace

int DecodeDatagram(const char* text, TelemetryRecord& record) {
  const char* resume = text;
  int decoded = DecodePlainNumbers(text, std::strlen(text), record, resume);
  return DecodeFields(resume, decoded, record);
}
