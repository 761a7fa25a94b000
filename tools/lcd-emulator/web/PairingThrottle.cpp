// The doubling waits and the bound on the addresses remembered.
#include "tools/lcd-emulator/web/PairingThrottle.h"

#include <algorithm>

// Keeps, for each address, a count of failures and the time until which it must wait, all under
// one mutex. Failed raises the count and sets the time, WaitFor only reads what is left, and
// Succeeded forgets the address, so its count starts afresh.
PairingThrottle::Clock::duration PairingThrottle::WaitFor(const std::string& address,
                                                          Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(address);
  if (it == entries_.end() || it->second.until <= now) return Clock::duration::zero();
  return it->second.until - now;
}

void PairingThrottle::Failed(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a new address can push others out of a full table.
  if (entries_.size() >= kMaxAddresses && !entries_.count(address)) {
    // Those that wait no more are forgotten first; else the one whose wait ends soonest.
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = it->second.until <= now ? entries_.erase(it) : std::next(it);
    }
    if (entries_.size() >= kMaxAddresses) {
      entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return a.second.until < b.second.until;
      }));
    }
  }
  Entry& entry = entries_[address];
  ++entry.failures;
  const int over = entry.failures - kFreeFailures;
  if (over <= 0) return;
  // The first failure past the free ones costs 1 second, the third 4; the exponent stops at 6 (64
  // seconds), which keeps the shift in range, and kLongestWait caps the result.
  const Clock::duration wait = std::chrono::seconds(1LL << std::min(over - 1, 6));
  entry.until = now + std::min<Clock::duration>(wait, kLongestWait);
}

void PairingThrottle::Succeeded(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(address);
}
