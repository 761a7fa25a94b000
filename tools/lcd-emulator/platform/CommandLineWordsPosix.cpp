// The command line as it came: a POSIX system hands the program its bytes unchanged.
#include "tools/lcd-emulator/platform/CommandLineWords.h"

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
