// Pages' reels by token, the oldest ended when too many record at once.
#include "tools/lcd-emulator/web/WebReels.h"

#include "tools/lcd-emulator/platform/SecureRandom.h"

std::optional<std::string> WebReels::Start(std::string& error) {
  // 128 bits: a page cannot stop or fetch another's reel by guessing.
  std::string token = SecureRandomHex(16, error);
  if (token.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  if (reels_.size() >= kMaxReels) {
    recorder_.Stop(reels_.front().second);
    reels_.pop_front();
  }
  const ReelRecorder::Id id = recorder_.StartMemory(kLimit, error);
  if (!id) return std::nullopt;
  reels_.emplace_back(std::move(token), id);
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
