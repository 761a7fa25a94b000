// One recording of the LCD: its frames, their real durations, its bound, and its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "lcdsvc/DeviceBitmap.h"
#include "tools/lcd-emulator/snapshots/ReelEncoder.h"
#include "tools/lcd-emulator/snapshots/ReelSink.h"

// The sink holds a valid reel after every call: each frame is added as its chunks and a new
// IEND in place of the old, then the frame count is rewritten; a write that fails is undone
// (cut back, IEND put back) and ends the reel, which keeps what it had. The last frame's
// duration is rewritten in place as it grows (by Tick, at most once a second) and at the end,
// so a reel cut short by a crash shows nearly all of it. Not thread-safe.
class Reel {
 public:
  using Clock = std::chrono::steady_clock;

  // limit: the most bytes the reel may take.
  Reel(std::unique_ptr<ReelSink> sink, uint64_t limit, int scale);

  // Writes the first frame, the whole picture; false with Message() set, and the sink
  // discarded, when it cannot.
  bool Begin(const DeviceBitmap& image, Clock::time_point now);
  // The picture the LCD shows from now on: a new frame of the rectangle that changed, nothing
  // when nothing did. False once the reel has ended (its bound reached, or a write failed).
  bool Show(const DeviceBitmap& image, Clock::time_point now);
  // Keeps the last frame's duration current in the sink; false once the reel has ended.
  bool Tick(Clock::time_point now);
  // The last frame lasts until now (unless the reel ended earlier), and the reel is complete.
  void Finish(Clock::time_point now);

  bool Ended() const { return ended_; }
  // Why the reel ended by itself, empty when it did not.
  const std::string& Message() const { return message_; }
  uint32_t Frames() const { return frames_; }
  uint64_t Bytes() const { return frames_ ? end_ + ReelEncoder::kEndSize : 0; }
  ReelSink& Sink() { return *sink_; }

 private:
  uint64_t Milliseconds(Clock::time_point now) const;
  // Frames past ReelEncoder::kLongestFrameMs continue as a 1 x 1 frame of what they show.
  bool CatchUp(uint64_t nowMs);
  bool SetLastDuration(uint64_t nowMs);
  bool Append(const DeviceBitmap& image, const ReelRect& rect, uint64_t startMs);
  // Ends the reel with a message, its last frame lasting until nowMs.
  bool Stop(const std::string& why, uint64_t nowMs);

  ReelEncoder encoder_;
  std::unique_ptr<ReelSink> sink_;
  uint64_t limit_;
  Clock::time_point origin_{};
  DeviceBitmap last_{};
  uint32_t frames_ = 0;
  uint32_t sequence_ = 0;  // the next chunk sequence number
  uint64_t end_ = 0;       // where IEND starts
  uint64_t lastFctlAt_ = 0;
  uint32_t lastFctlSequence_ = 0;
  ReelRect lastRect_{};
  uint64_t lastStartMs_ = 0;
  uint64_t writtenDurationAtMs_ = 0;  // when the last duration was written
  bool ended_ = false;
  std::string message_;
};
