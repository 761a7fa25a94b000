// Reels that pages record: in the emulator's memory, each within a bound, downloaded when they
// stop, so that no page can make the machine write a file.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lcd-emulator/snapshots/ReelRecorder.h"

// Thread-safe. A reel is known by a token that only the page that started it learns.
class WebReels {
 public:
  // Each page's reel stops, kept, at this size (a minute of flight takes a few kilobytes).
  static constexpr uint64_t kLimit = uint64_t{4} << 20;
  // Reels at once; a further one ends the oldest, so memory stays within kMaxReels x kLimit.
  static constexpr size_t kMaxReels = 4;

  explicit WebReels(ReelRecorder& recorder) : recorder_(recorder) {}

  // Starts a reel; its token, or none with why in error.
  std::optional<std::string> Start(std::string& error);
  // Stops the reel and hands over its bytes; none for a token that is unknown (never given, or
  // its reel ended for a newer one).
  std::optional<std::vector<uint8_t>> Stop(const std::string& token);

 private:
  ReelRecorder& recorder_;
  std::mutex mutex_;
  std::deque<std::pair<std::string, ReelRecorder::Id>> reels_;  // oldest first
};
