// Decoding the export script's own form of datagram with SSE2 and few instructions, and above
// all without one field waiting for the one before: a map of the ';'s gives every field's bounds.
#include "app/PlainDatagram.h"

#ifdef __SSE2__
#include "app/DecodeDatagram.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr char kPrefix[] = "src=export.lua;";
constexpr long kPrefixLength = sizeof kPrefix - 1;
constexpr int kNumberCount = 38;

// Mask of the bytes from `first` (0 to 16) on: a window into sixteen zeros then sixteen ones.
__m128i BytesFrom(int first) {
  alignas(16) static const unsigned char kWindow[32] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWindow + 16 - first));
}

// Reads [begin, end) when it is an optional '-' and at most fifteen digits with at most one '.'
// between two of them, and its nearest float follows from a double: the integer of its digits
// (below 2^53) and the power of ten (up to 10^14) are exact, so their quotient is the nearest
// double, which rounds to the nearest float unless it lies exactly halfway between two. False
// for anything else, which the general rule reads. The sixteen bytes before `end` are read; the
// number lies at their end.
bool ReadPlainNumber(const char* begin, const char* end, float& value) {
  constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
  constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 28;  // of the 29 bits a float drops
  const int length = static_cast<int>(end - begin);
  if (length > 16) return false;
  bool negative = *begin == '-';
  int first = 16 - length + negative;  // the first digit's byte
  if (first < 1 || first > 15) return false;
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  unsigned digitBits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
  unsigned others = (0xFFFFu << first) & ~digitBits & 0xFFFF;
  // Without a point, all digits count as the "fraction" part of what follows, with no shift.
  int point = first - 1;
  int fraction = 0;
  if (others != 0) {
    point = __builtin_ctz(others);
    fraction = 15 - point;
    if ((others & (others - 1)) != 0 || end[point - 16] != '.' || point == first || fraction == 0) {
      return false;
    }
  }
  // The digits before the point move one byte up, next to those after it.
  __m128i number = _mm_and_si128(_mm_and_si128(values, isDigit), BytesFrom(first));
  __m128i after = BytesFrom(point);
  __m128i digits = _mm_or_si128(_mm_slli_si128(_mm_andnot_si128(after, number), 1),
                                _mm_and_si128(number, after));
  // Pairs of digits, then of pairs, then of quads: two values of eight digits.
  __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
  __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set1_epi32(0x0001000A));
  __m128i quads = _mm_madd_epi16(_mm_packs_epi32(low, high), _mm_set1_epi32(0x00010064));
  __m128i eights = _mm_madd_epi16(_mm_packs_epi32(quads, quads), _mm_set1_epi32(0x00012710));
  std::uint64_t mantissa =
      std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 100000000 +
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  double nearest = static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPowers[fraction];
  std::uint64_t bits;
  std::memcpy(&bits, &nearest, sizeof bits);
  if ((bits & (2 * kMidpoint - 1)) == kMidpoint) return false;
  value = static_cast<float>(negative ? -nearest : nearest);
  return true;
}

// Where each ';' of the text stands, one bit a byte, in the order of the text.
class SemicolonMap {
 public:
  static constexpr std::size_t kMaxLength = 2048;  // a little more than the largest datagram

  SemicolonMap(const char* text, std::size_t length) : count_((length + 63) / 64) {
    for (std::size_t w = 0; w < count_; ++w) {
      std::uint64_t bits = 0;
      std::size_t i = w * 64;
      for (; i < w * 64 + 64 && i + 16 <= length; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned semicolons =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
        bits |= std::uint64_t{semicolons} << (i % 64);
      }
      for (; i < w * 64 + 64 && i < length; ++i) bits |= std::uint64_t{text[i] == ';'} << (i % 64);
      words_[w] = bits;
    }
    current_ = words_[0];
  }

  // Position of the next ';', or -1 when there is none.
  long Next() {
    while (current_ == 0) {
      if (++word_ >= count_) return -1;
      current_ = words_[word_];
    }
    long position = static_cast<long>(word_ * 64) + __builtin_ctzll(current_);
    current_ &= current_ - 1;
    return position;
  }

 private:
  std::uint64_t words_[kMaxLength / 64];
  std::size_t count_;
  std::size_t word_ = 0;
  std::uint64_t current_ = 0;
};

// Each number field's key and "=" as four little-endian bytes.
struct KeyWords {
  std::uint32_t words[kNumberCount] = {};
  KeyWords() {
    for (int i = 0; i < kNumberCount; ++i) std::memcpy(&words[i], kTelemetryFields[i].key, 3);
    for (std::uint32_t& word : words) word = (word & 0xFFFFFF) | std::uint32_t{'='} << 24;
  }
};

}  // namespace

int DecodePlainNumbers(const char* text, std::size_t length, TelemetryRecord& record,
                       const char*& resume) {
  static const KeyWords keys;
  resume = text;
  if (length > SemicolonMap::kMaxLength || length < kPrefixLength ||
      std::memcmp(text, kPrefix, kPrefixLength) != 0) {
    return 0;
  }
  SemicolonMap map(text, length);
  long before = map.Next();
  if (before != kPrefixLength - 1) return 0;
  int i = 0;
  for (; i < kNumberCount; ++i) {
    long after = map.Next();
    if (after < 0 || after < before + 6) break;
    std::uint32_t key;
    std::memcpy(&key, text + before + 1, sizeof key);
    if (key != keys.words[i] ||
        !ReadPlainNumber(text + before + 5, text + after, record.*kTelemetryFields[i].number)) {
      break;
    }
    resume = text + after;
    before = after;
  }
  return i;
}
#else
// Without SSE2 the general rule decodes every field.
int DecodePlainNumbers(const char* text, std::size_t, TelemetryRecord&, const char*& resume) {
  resume = text;
  return 0;
}
#endif
