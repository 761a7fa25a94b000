// A page file's text made plain ASCII for the TOML parser, which then never meets a character
// beyond ASCII: those in quoted texts become escapes, those in comments a stand-in. Columns of the
// ASCII text map back to the file's own, in characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/PageFileReader.h"

// The code point at text[at] and its length in bytes; length 0 where the bytes are not UTF-8
// (overlong forms and surrogates included).
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);

class PageFileText {
 public:
  // False, with the error at the file's line and column, for text that is not UTF-8, or a
  // character beyond ASCII outside a text in double quotes and outside a comment.
  bool Make(std::string_view text, PageFileError& error);
  const std::string& Ascii() const { return ascii_; }
  // The file's own column of a column of Ascii() on that line; both count from 1.
  int FileColumn(int line, int column) const;

 private:
  std::string ascii_;
  // For each line, the file's column of each character of Ascii().
  std::vector<std::vector<int>> columns_;
};
