// The page file's text through a small scanner of TOML's quoted texts and comments.
#include "app/PageFileText.h"

#include <cstdio>

// Rewrites UTF-8 text as plain ASCII for the TOML parser while remembering where each byte came
// from. PageFileText::Make walks the text with DecodeUtf8, tracks whether it is among keys, in a
// comment or in a quoted text, and turns a character beyond ASCII inside double quotes into a TOML
// escape. Beside the ASCII it stores the file's columns, which FileColumn later looks up to place
// the parser's errors, so Make has to come first.
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // C0, C1 and F5 upward can never begin valid UTF-8, so they get 0, as a stray continuation byte
  // does.
  length = lead < 0x80                   ? 1
           : lead >= 0xC2 && lead < 0xE0 ? 2
           : lead >= 0xE0 && lead < 0xF0 ? 3
           : lead >= 0xF0 && lead < 0xF5 ? 4
                                         : 0;
  if (length == 0 || at + length > text.size()) {
    length = 0;
    return 0;
  }
  // The shift leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    point = (point << 6) | (byte(at + k) & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
    length = 0;
    return 0;
  }
  return point;
}

bool PageFileText::Make(std::string_view text, PageFileError& error) {
  enum class In { kKeys, kComment, kBasic, kMultiBasic, kLiteral, kMultiLiteral } in = In::kKeys;
  ascii_.clear();
  columns_.assign(1, {});
  int line = 1, column = 0;
  bool escaped = false;
  // An escape puts several bytes at its character's one column: U+00E9 in column 2 becomes six
  // bytes, all marked 2.
  const auto put = [&](std::string_view what) {
    ascii_ += what;
    columns_.back().insert(columns_.back().end(), what.size(), column);
  };
  const auto ahead = [&](std::size_t at, const char* three) { return text.substr(at, 3) == three; };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t point = DecodeUtf8(text, at, length);
    ++column;
    if (length == 0) {
      error = {line, column, "the file is not UTF-8 text here"};
      return false;
    }
    if (point == '\n') {
      ascii_ += '\n';
      columns_.emplace_back();
      ++line;
      column = 0;
      escaped = false;
      // Comments and single-line texts end with the line even when a quote is missing; toml++ then
      // reports the missing quote.
      if (in != In::kMultiBasic && in != In::kMultiLiteral) in = In::kKeys;
      ++at;
      continue;
    }
    // Three quotes are taken at once, and their columns with them.
    std::size_t step = length;
    if (point >= 0x80) {
      if (in == In::kKeys) {
        error = {line, column,
                 "a character beyond ASCII outside quotes: only a text in quotes "
                 "may hold it (a quote missing before it?)"};
        return false;
      }
      if (in == In::kLiteral || in == In::kMultiLiteral) {
        error = {line, column, "a text with characters beyond ASCII goes in double quotes"};
        return false;
      }
      if (in == In::kComment || escaped) {
        // Any stand-in serves a comment; after a backslash it stays a wrong escape.
        put("?");
      } else {
        char escape[12];
        std::snprintf(escape, sizeof escape, point > 0xFFFF ? "\\U%08X" : "\\u%04X",
                      static_cast<unsigned>(point));
        put(escape);
      }
      escaped = false;
      at += step;
      continue;
    }
    const char c = static_cast<char>(point);
    switch (in) {
      case In::kKeys:
        if (c == '#') in = In::kComment;
        if (c == '"') in = ahead(at, "\"\"\"") ? In::kMultiBasic : In::kBasic;
        if (c == '\'') in = ahead(at, "'''") ? In::kMultiLiteral : In::kLiteral;
        // All three quotes are stepped over, or the second would be scanned as part of the text.
        if (in == In::kMultiBasic || in == In::kMultiLiteral) step = 3;
        break;
      case In::kComment:
        break;
      case In::kBasic:
      case In::kMultiBasic:
        // An escaped quote must not close the text, and of two backslashes the second is an
        // ordinary character.
        if (escaped) {
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"' && in == In::kBasic) {
          in = In::kKeys;
        } else if (c == '"' && ahead(at, "\"\"\"")) {
          in = In::kKeys;
          step = 3;
        }
        break;
      case In::kLiteral:
        if (c == '\'') in = In::kKeys;
        break;
      case In::kMultiLiteral:
        if (ahead(at, "'''")) {
          in = In::kKeys;
          step = 3;
        }
        break;
    }
    for (std::size_t k = 0; k < step; ++k) {
      if (k > 0) ++column;
      put(text.substr(at + k, 1));
    }
    at += step;
  }
  return true;
}

int PageFileText::FileColumn(int line, int column) const {
  if (line < 1 || static_cast<std::size_t>(line) > columns_.size() || column < 1) return column;
  const std::vector<int>& columns = columns_[static_cast<std::size_t>(line) - 1];
  const std::size_t index = static_cast<std::size_t>(column) - 1;
  if (index < columns.size()) return columns[index];
  // Past the line's end (where a line ends too soon), as far past the file's end of it.
  const int last = columns.empty() ? 0 : columns.back();
  // A line holding only a quoted U+00E9 has 8 ASCII bytes and last column 3, so parser column 9
  // gives 3 + 0 + 1 = 4.
  return last + static_cast<int>(index - columns.size()) + 1;
}
