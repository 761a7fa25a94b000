// PNG pictures of the LCD in a directory: the current one on request, or every new one.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tools/lcd-emulator/EmulatorCore.h"

class SnapshotWriter : public EmulatorObserver {
 public:
  static constexpr int kScale = 4;

  // everyFrame: write each picture the LCD shows that differs from the last one written.
  SnapshotWriter(EmulatorCore& core, std::string directory, bool everyFrame);

  // Writes the current picture as lcd-NNNNNN.png; its path, or an empty string when it failed.
  std::string WriteCurrent();

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  std::string Write(const DeviceBitmap& image);

  std::mutex mutex_;
  EmulatorCore& core_;
  std::string directory_;
  bool everyFrame_;
  uint32_t written_ = 0;
  DeviceBitmap last_{};
};
