// Slows down the guessing of the pairing code: an address that keeps presenting wrong codes
// waits longer and longer before it may present another.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

// Thread-safe; remembers at most kMaxAddresses addresses.
class PairingThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  // Wrong codes that cost nothing (a page with the cookie of an earlier run, a typo).
  static constexpr int kFreeFailures = 3;
  // The wait after each further wrong code doubles from 1 s up to this.
  static constexpr auto kLongestWait = std::chrono::seconds(60);
  static constexpr size_t kMaxAddresses = 1024;

  // Zero when address may present a code now, else how long it must still wait.
  Clock::duration WaitFor(const std::string& address, Clock::time_point now);
  void Failed(const std::string& address, Clock::time_point now);
  void Succeeded(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point until{};
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};
