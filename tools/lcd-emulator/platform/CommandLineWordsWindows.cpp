// The command line from its wide form, as UTF-8.
#include "tools/lcd-emulator/platform/CommandLineWords.h"

#include <windows.h>

#include <shellapi.h>

#include "tools/lcd-emulator/platform/Utf16.h"

// Splits the process's wide command line and converts each word to UTF-8; if the split fails,
// argv's bytes are returned as they are.
std::vector<std::string> CommandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> utf8;
  for (int i = 0; i < count; ++i) utf8.push_back(Utf8FromWide(words[i]));
  // One block holds pointers and strings alike, so it goes only after the last conversion.
  LocalFree(words);
  return utf8;
}
