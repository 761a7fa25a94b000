// The emulator's command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lcdsvc/LcdSvc.h"
#include "tools/cli/ProgramCommandLine.h"

struct EmulatorOptions {
  uint16_t port = kLcdDefaultPort;
  int controlPort = -1;          // -1: the service port + 1, or any free port when that is 0
  std::string controlTokenFile;  // empty: ControlToken::DefaultPath of the control port
  bool view = true;
  bool web = true;
  int webPort = -1;             // -1: kDefaultWebPort, given up with a warning when it is taken
  bool webLan = false;          // the web view also on the machine's network addresses
  bool webLanViewOnly = false;  // and there without the actions
  std::string pairingCodeFile;  // keeps the pairing code; empty: the user's kept code
  bool newPairingCode = false;  // a new code in the kept one's place
  std::string snapshotDir;
  bool everyFrame = false;
  std::string recordFile;   // a reel recorded from start to exit
  int recordLimitKib = 0;   // 0: the recorder's default bound of each reel file
  int lifetimeSeconds = 0;  // 0: until told to stop
};

constexpr uint16_t kDefaultWebPort = 6063;

// The emulator's command line, each option bound to its field of `options`, which must outlive
// it. Options that need one another are checked once all are read.
std::unique_ptr<ProgramCommandLine> EmulatorCommandLine(EmulatorOptions& options);
// The control port to listen on, from the options.
uint16_t ControlPortOf(const EmulatorOptions& options);
