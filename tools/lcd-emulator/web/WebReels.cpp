// Pages' reels by token, the oldest ended when too many record at once.
#include "tools/lcd-emulator/web/WebReels.h"

#include <cstdio>

#include "tools/lcd-emulator/platform/SecureRandom.h"

namespace {

// 128 bits from the system's secure random source, as 32 hexadecimal digits: a page cannot stop
// or fetch another's reel by guessing. Empty, with why in error, when the source fails.
std::string NewToken(std::string& error) {
  unsigned char bytes[16];
  if (!FillSecureRandom(bytes, sizeof bytes, error)) return std::string();
  std::string token;
  for (unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    token += digits;
  }
  return token;
}

}  // namespace

std::optional<std::string> WebReels::Start(std::string& error) {
  std::string token = NewToken(error);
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
