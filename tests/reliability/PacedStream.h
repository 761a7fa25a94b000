// Datagrams sent at a steady rate from a thread of their own while a test does other things.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "tests/reliability/TelemetryStream.h"

class PacedStream {
 public:
  // Starts sending datagram first, first + 1, ... at rate per second at once.
  PacedStream(double rate, uint64_t first);
  ~PacedStream();
  PacedStream(const PacedStream&) = delete;
  PacedStream& operator=(const PacedStream&) = delete;

  double Rate() const { return rate_; }
  // How many were due to go by then, by the schedule the thread keeps.
  uint64_t DueBy(TelemetryStream::Clock::time_point time) const;
  // When the n-th (counted from 0) was due to go.
  TelemetryStream::Clock::time_point DueTime(uint64_t n) const;
  // Ends the sending; the number of the last datagram sent, or first - 1 when none was.
  uint64_t Stop();

 private:
  void Run();

  TelemetryStream stream_;
  double rate_;
  TelemetryStream::Clock::time_point start_ = TelemetryStream::Clock::now();
  uint64_t first_;
  std::atomic<uint64_t> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
