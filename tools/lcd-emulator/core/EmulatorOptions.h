// The emulator's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lcdsvc/LcdSvc.h"

struct EmulatorOptions {
  uint16_t port = kLcdDefaultPort;
  int controlPort = -1;  // -1: the service port + 1, or any free port when that is 0
  bool view = true;
  bool web = true;
  int webPort = -1;             // -1: kDefaultWebPort, given up with a warning when it is taken
  bool webLan = false;          // the web view also on the machine's network addresses
  bool webLanViewOnly = false;  // and there without the actions
  std::string pairingCodeFile;  // keeps the pairing code from one start to the next
  std::string snapshotDir;
  bool everyFrame = false;
  std::string recordFile;   // a reel recorded from start to exit
  int recordLimitKib = 0;   // 0: the recorder's default bound of each reel file
  int lifetimeSeconds = 0;  // 0: until told to stop
  bool help = false;
};

constexpr uint16_t kDefaultWebPort = 6063;

extern const char* const kEmulatorUsage;

// False with a message for a malformed command line.
bool ParseEmulatorOptions(const std::vector<std::string>& args, EmulatorOptions& options,
                          std::string& error);
// The control port to listen on, from the options.
uint16_t ControlPortOf(const EmulatorOptions& options);
