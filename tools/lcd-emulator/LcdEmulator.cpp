// The LCD service emulator: the service on loopback, its control interface and its views.
#include "tools/lcd-emulator/Emulator.h"
#include "tools/lcd-emulator/core/EmulatorOptions.h"
#include "tools/lcd-emulator/platform/ProgramConsole.h"

int main(int argc, char** argv) {
  AttachParentConsole();
  EmulatorOptions options;
  if (const int status = EmulatorCommandLine(options)->ParseOrExit(argc, argv); status >= 0) {
    return status;
  }
  Emulator emulator(options);
  if (!emulator.Start()) return 1;
  emulator.Run();
  return 0;
}
