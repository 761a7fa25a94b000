// Fuzzes DecodeDatagram on any bytes, and compares its numbers with the C library's sscanf.
#include "app/DecodeDatagram.h"
#include "fuzz/telemetry/ScanfDatagram.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kNumberCount = 38;

bool Contains(const std::string& text, const char* word) {
  auto lower = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
  return std::search(text.begin(), text.end(), word, word + std::strlen(word), lower) != text.end();
}

// Where sscanf reads more than a decimal number: the words inf and nan, hexadecimal numbers, and
// an exponent without digits (which sscanf swallows). Such texts are left out of the comparison.
bool ScanfReadsMore(const std::string& text) {
  if (Contains(text, "inf") || Contains(text, "nan") || Contains(text, "0x")) return true;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    char before = text[i - 1];
    bool afterNumber = std::isdigit(static_cast<unsigned char>(before)) || before == '.';
    if ((c != 'e' && c != 'E') || !afterNumber) continue;
    std::size_t next = i + 1;
    if (next < text.size() && (text[next] == '+' || text[next] == '-')) ++next;
    if (next >= text.size() || !std::isdigit(static_cast<unsigned char>(text[next]))) return true;
  }
  return false;
}

[[noreturn]] void Fail(const std::string& text, const char* what) {
  std::fprintf(stderr, "mismatch (%s) for: %s\n", what, text.c_str());
  std::abort();
}

int NumbersAssigned(int result) { return std::min(result, kNumberCount); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The decoder reads a C string, so the text is the bytes up to the first NUL. It goes into a
  // buffer of exactly its size, so that the address sanitizer sees any read past its end.
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string text(bytes, strnlen(bytes, size));
  std::vector<char> buffer(text.c_str(), text.c_str() + text.size() + 1);
  TelemetryRecord decoded;
  int result = DecodeDatagram(buffer.data(), decoded);
  if (result < -1 || result > kTelemetryFieldCount) Fail(text, "result out of range");
  for (const char* member : {decoded.mod, decoded.sub, decoded.acs}) {
    if (strnlen(member, kTelemetryTextSize) == kTelemetryTextSize) Fail(text, "text not ended");
  }
  if (ScanfReadsMore(text)) return 0;

  TelemetryRecord scanned;
  std::vector<char> mod(text.size() + 1), sub(text.size() + 1), acs(text.size() + 1);
  int expected = ScanfDatagram(text.c_str(), scanned, mod.data(), sub.data(), acs.data());
  if (NumbersAssigned(result) != NumbersAssigned(expected)) Fail(text, "count");
  for (int i = 0; i < kNumberCount; ++i) {
    float TelemetryRecord::*number = kTelemetryFields[i].number;
    if (std::memcmp(&(decoded.*number), &(scanned.*number), sizeof(float)) != 0) {
      Fail(text, kTelemetryFields[i].key);
    }
  }
  return 0;
}
