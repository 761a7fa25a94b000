// A reel kept in memory, for a browser to download when it stops.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lcd-emulator/snapshots/ReelSink.h"

class ReelMemory : public ReelSink {
 public:
  bool WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) override;
  bool Truncate(uint64_t size) override;
  void Discard() override { bytes_.clear(); }
  std::string Where() const override { return "a reel in memory"; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};
