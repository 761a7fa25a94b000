// A program on Linux has its terminal, or a file or pipe, from the start.
#include "tools/lcd-emulator/platform/ProgramConsole.h"

void AttachParentConsole() {}

bool StandardOutputShowsQrCode() { return true; }

void PrintLine(std::FILE* stream, const std::string& line) {
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
}

void ShowStartFailure(const std::string&, const std::string&) {}
