// The sending thread: each datagram at its own time after the start.
#include "tests/reliability/PacedStream.h"

// The thread starts in the last initializer, since thread_ is declared last, so Run finds every
// other member ready.
PacedStream::PacedStream(double rate, uint64_t first)
    : rate_(rate), first_(first), thread_([this] { Run(); }) {}

PacedStream::~PacedStream() { Stop(); }

uint64_t PacedStream::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Read after the join, so the count is final.
  return first_ + sent_ - 1;
}

uint64_t PacedStream::DueBy(TelemetryStream::Clock::time_point time) const {
  if (time < start_) return 0;
  // Datagram 0 is due at the start itself, hence the 1: at 50/s, 30 ms in gives 1 + 1 = 2.
  return static_cast<uint64_t>(std::chrono::duration<double>(time - start_).count() * rate_) + 1;
}

TelemetryStream::Clock::time_point PacedStream::DueTime(uint64_t n) const {
  return start_ + std::chrono::duration_cast<TelemetryStream::Clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(n) / rate_));
}

void PacedStream::Run() {
  for (uint64_t i = 0; !stop_; ++i) {
    // Reckoned from the start, not the previous send, so delays don't add up; a late thread sends
    // the overdue ones back to back.
    const auto due = DueTime(i);
    while (!stop_ && TelemetryStream::Clock::now() < due) std::this_thread::sleep_until(due);
    if (stop_) return;
    stream_.Send(first_ + i);
    ++sent_;
  }
}
