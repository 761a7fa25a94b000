// The LCD service emulator: the service on loopback, its control interface and its views.
#include "tools/lcd-emulator/Emulator.h"
#include "tools/lcd-emulator/core/EmulatorOptions.h"
#include "tools/lcd-emulator/platform/CommandLineWords.h"
#include "tools/lcd-emulator/platform/ProgramConsole.h"

int main(int argc, char** argv) {
  AttachParentConsole();
  EmulatorOptions options;
  // UTF-8 throughout, file names included, whatever the system's code page.
  const std::vector<std::string> words = CommandLineWords(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& word : words) pointers.push_back(word.c_str());
  const int count = static_cast<int>(pointers.size());
  if (const int status = EmulatorCommandLine(options)->ParseOrExit(count, pointers.data());
      status >= 0) {
    return status;
  }
  Emulator emulator(options);
  if (!emulator.Start()) return 1;
  emulator.Run();
  return 0;
}
