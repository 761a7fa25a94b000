// The control interface's commands, one text line each, for tests and scripts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"

// Every answer is zero or more lines of data, then "ok" or "error <why>" (docs/emulator.md).
class ControlCommands {
 public:
  // snapshots may be null (no snapshot directory); quit ends the emulator.
  ControlCommands(EmulatorCore& core, SnapshotWriter* snapshots, ReelRecorder& reels,
                  std::function<void()> quit);

  // One command line, without its line end; the whole answer, each line ending in "\n".
  std::string Execute(const std::string& line);
  // Starts the reel that record stop ends (as record start, for a path with any characters);
  // false with why in error.
  bool StartReel(const std::string& path, std::string& error);

 private:
  // The commands of Execute's table; each gets every word of the line.
  std::string Help(const std::vector<std::string>& words);
  std::string State(const std::vector<std::string>& words);
  std::string Applets(const std::vector<std::string>& words);
  std::string Image(const std::vector<std::string>& words);
  std::string Button(const std::vector<std::string>& words);
  std::string Plug(const std::vector<std::string>& words);
  std::string Stall(const std::vector<std::string>& words);
  std::string Cycle(const std::vector<std::string>& words);
  std::string Fail(const std::vector<std::string>& words);
  std::string Drop(const std::vector<std::string>& words);
  std::string Snapshot(const std::vector<std::string>& words);
  std::string Record(const std::vector<std::string>& words);
  std::string Quit(const std::vector<std::string>& words);

  EmulatorCore& core_;
  SnapshotWriter* snapshots_;
  ReelRecorder& reels_;
  ReelRecorder::Id reel_ = 0;  // the reel of record start, or of --record
  std::string reelPath_;
  std::function<void()> quit_;
};
