// PNG pictures of the LCD in a directory: the current one on request, or every new one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/lcd-emulator/core/EmulatorCore.h"

// Files are named lcd-NNNNNN.png (six digits, more past 999999), numbered on from the highest
// already in the directory, and each is created anew (never over an existing file, never through
// a link planted in its place); a file that cannot be written whole is removed.
class SnapshotWriter : public EmulatorObserver {
 public:
  static constexpr int kScale = 4;
  // Every-frame writing stops, with a message, once its files take this much of the disk (their
  // blocks, not their sizes), or at the first that cannot be written.
  static constexpr uint64_t kEveryFrameBudget = uint64_t{256} << 20;

  // everyFrame: write each new picture the LCD shows that differs from the last one written, on a
  // thread of its own so that the service never waits for the disk. A picture that comes while
  // another is being written replaces any still waiting: frames are dropped, never queued.
  SnapshotWriter(EmulatorCore& core, std::string directory, bool everyFrame,
                 uint64_t everyFrameBudget = kEveryFrameBudget);
  // Writes the picture still waiting, if any, before it returns.
  ~SnapshotWriter() override;
  SnapshotWriter(const SnapshotWriter&) = delete;
  SnapshotWriter& operator=(const SnapshotWriter&) = delete;

  // Writes the current picture now; its path, or an empty string when it failed.
  std::string WriteCurrent();
  // True once no new picture waits to be written, false when that took longer than limit.
  bool WaitUntilWritten(std::chrono::milliseconds limit);

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  void WriteEveryFrame();
  // Ends every-frame writing, saying why; the mutex is held.
  void Stop(const std::string& why);
  // The new file's path, and in diskBytes what it takes; "" with errno set when none was written.
  std::string Write(const DeviceBitmap& image, uint64_t* diskBytes = nullptr);

  EmulatorCore& core_;
  std::string directory_;
  bool everyFrame_;
  uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t number_ = 0;  // the last number taken
  std::optional<DeviceBitmap> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  bool stopped_ = false;  // every-frame writing has ended
  uint64_t everyFrameBytes_ = 0;
  DeviceBitmap last_{};  // the last picture written every-frame
  std::thread thread_;
};
