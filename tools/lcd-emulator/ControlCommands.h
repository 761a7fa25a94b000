// The control interface's commands, one text line each, for tests and scripts.
#pragma once

#include <functional>
#include <string>

#include "tools/lcd-emulator/EmulatorCore.h"
#include "tools/lcd-emulator/SnapshotWriter.h"

// Every answer is zero or more lines of data, then "ok" or "error <why>" (docs/emulator.md).
class ControlCommands {
 public:
  // snapshots may be null (no snapshot directory); quit ends the emulator.
  ControlCommands(EmulatorCore& core, SnapshotWriter* snapshots, std::function<void()> quit);

  // One command line, without its line end; the whole answer, each line ending in "\n".
  std::string Execute(const std::string& line);

 private:
  EmulatorCore& core_;
  SnapshotWriter* snapshots_;
  std::function<void()> quit_;
};
