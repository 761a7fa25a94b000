// Display names to UTF-8 from either width of wchar_t, and the check of what a peer sent.
#include "lcdsvc/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Utf8, FromUtf16) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"My App", "My App"},
      {u"caf\u00e9", "caf\xC3\xA9"},
      {u"\u20ac", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                            // a surrogate pair
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // a lone high surrogate
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},          // a lone low surrogate
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Utf16ToUtf8(c.in.c_str()));
}

TEST(Utf8, FromUtf32) {
  const struct {
    std::u32string in;
    std::string out;
  } cases[] = {
      {U"\u00e9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
      {std::u32string(1, char32_t(0xD800)), "\xEF\xBF\xBD"},
      {std::u32string(1, char32_t(0x110000)), "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Utf32ToUtf8(c.in.c_str()));
}

TEST(Utf8, FromWideStringsOfThisPlatform) {
  EXPECT_EQ("ZELQUA Mod by Tob_Wrenly \xE2\x82\xAC",
            WideToUtf8(L"ZELQUA Mod by Tob_Wrenly \u20ac"));
  EXPECT_EQ("\xF0\x9F\x98\x80", WideToUtf8(L"\U0001F600"));
}

TEST(Utf8, Validity) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // a lone continuation
      {"\xFF", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.valid, IsValidUtf8(c.text.data(), c.text.size())) << testing::PrintToString(c.text);
  }
}

// Each side of the boundaries between one, two, three and four bytes, both ways: encoded from
// UTF-32 and UTF-16 into the shortest form, and that form accepted while the same value one byte
// longer (overlong) is refused.
TEST(Utf8, BoundariesBetweenLengths) {
  const struct {
    char32_t value;
    std::string shortest;
    std::string overlong;  // empty: no longer form exists
  } cases[] = {
      {0x7F, "\x7F", "\xC1\xBF"},
      {0x80, "\xC2\x80", "\xE0\x82\x80"},
      {0x7FF, "\xDF\xBF", "\xE0\x9F\xBF"},
      {0x800, "\xE0\xA0\x80", "\xF0\x80\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF", "\xF0\x8F\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80", ""},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(c.value));
    const char32_t utf32[] = {c.value, 0};
    EXPECT_EQ(c.shortest, Utf32ToUtf8(utf32));
    std::u16string utf16;
    if (c.value < 0x10000) {
      utf16 += static_cast<char16_t>(c.value);
    } else {
      utf16 += static_cast<char16_t>(0xD800 + ((c.value - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((c.value - 0x10000) & 0x3FF));
    }
    EXPECT_EQ(c.shortest, Utf16ToUtf8(utf16.c_str()));
    EXPECT_TRUE(IsValidUtf8(c.shortest.data(), c.shortest.size()));
    if (!c.overlong.empty()) {
      EXPECT_FALSE(IsValidUtf8(c.overlong.data(), c.overlong.size()));
    }
  }
}

// The length given is the end: a character it cuts is refused even when the bytes after it in
// memory would complete it.
TEST(Utf8, CharacterCutByTheLengthIsRefused) {
  const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const std::string& character : characters) {
    const std::string buffer = "name " + character + "tail";
    const size_t start = 5;
    ASSERT_TRUE(IsValidUtf8(buffer.data(), buffer.size()));
    for (size_t cut = 1; cut < character.size(); ++cut) {
      EXPECT_FALSE(IsValidUtf8(buffer.data(), start + cut))
          << testing::PrintToString(character) << " cut after " << cut << " of its bytes";
    }
    EXPECT_TRUE(IsValidUtf8(buffer.data(), start + character.size()));
  }
}

}  // namespace
