// Reads a page file: TOML text into a page layout, or every error found, each at its line and
// column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/PageLayout.h"

constexpr std::size_t kMaxPageFileBytes = 64 * 1024;

struct PageFileError {
  // 1-based; 0 when the error is the file's as a whole (it cannot be read).
  int line = 0;
  int column = 0;
  std::string message;
};

struct PageFileReading {
  // Complete when errors is empty; else nothing of it is meant to be used.
  PageLayout layout;
  // In the order of their places in the file.
  std::vector<PageFileError> errors;
};

// Every error of the text, or its layout when it has none.
PageFileReading ReadPageFile(std::string_view text);

// "name:line:column: message", or "name: message" for an error of the whole file.
std::string DescribePageFileError(std::string_view name, const PageFileError& error);

// Whether the LCD's face draws the character: the printable characters of Latin-1.
bool IsLcdFaceCharacter(char32_t character);
