// Encoding and checking UTF-8.
#include "lcdsvc/Utf8.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Surrogates and values above 0x10FFFF are replaced before the length is chosen, so the four
// branches see scalar values. 0xE9 takes two bytes: 0xC0 | 3 gives C3, 0x80 | 0x29 gives A9.
void Append(std::string& out, char32_t c) {
  if (IsSurrogate(c) || c > 0x10FFFF) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; *p; ++p) {
    char32_t c = *p;
    // Reading p[1] stays in bounds because *p is not the terminator; at the end of the text p[1]
    // is 0 and fails the test. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
    // unpaired half goes on to Append unchanged and is replaced there.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    Append(out, c);
  }
  return out;
}

std::string Utf32ToUtf8(const char32_t* text) {
  std::string out;
  for (const char32_t* p = text; *p; ++p) Append(out, *p);
  return out;
}

std::string WideToUtf8(const wchar_t* text) {
  static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4, "wchar_t is UTF-16 or UTF-32");
  if constexpr (sizeof(wchar_t) == 2) {
    return Utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
  } else {
    return Utf32ToUtf8(reinterpret_cast<const char32_t*>(text));
  }
}

bool IsValidUtf8(const char* text, size_t size) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (i < size) {
    const uint8_t lead = p[i];
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    char32_t c;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    // The lead byte and its extra bytes must lie within size, or the loop below would read past
    // the end. The loop condition i < size keeps the subtraction from wrapping.
    if (size - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Indexed by extra: the smallest value that needs that many continuation bytes. C1 BF decodes
    // to 0x7F, below 0x80, so it is rejected as overlong.
    static const char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || IsSurrogate(c)) return false;
    i += extra + 1;
  }
  return true;
}
