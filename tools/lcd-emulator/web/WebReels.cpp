// Pages' reels by token, the oldest ended when too many record at once.
#include "tools/lcd-emulator/web/WebReels.h"

#include <cstdio>
#include <random>

namespace {

// 128 bits from the system's random source, as 32 hexadecimal digits: a page cannot stop or
// fetch another's reel by guessing.
std::string NewToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    token += part;
  }
  return token;
}

}  // namespace

std::optional<std::string> WebReels::Start(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reels_.size() >= kMaxReels) {
    recorder_.Stop(reels_.front().second);
    reels_.pop_front();
  }
  const ReelRecorder::Id id = recorder_.StartMemory(kLimit, error);
  if (!id) return std::nullopt;
  reels_.emplace_back(NewToken(), id);
  return reels_.back().first;
}

std::optional<std::vector<uint8_t>> WebReels::Stop(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = reels_.begin(); it != reels_.end(); ++it) {
    if (it->first != token) continue;
    std::optional<ReelResult> result = recorder_.Stop(it->second);
    reels_.erase(it);
    if (!result) return std::nullopt;
    return std::move(result->content);
  }
  return std::nullopt;
}
