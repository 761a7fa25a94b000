// A reel's bytes in a growing buffer; the reel's bound limits its size.
#include "tools/lcd-emulator/snapshots/ReelMemory.h"

#include <algorithm>

bool ReelMemory::WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) {
  const size_t end = static_cast<size_t>(offset) + bytes.size();
  if (bytes_.size() < end) bytes_.resize(end);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

bool ReelMemory::Truncate(uint64_t size) {
  bytes_.resize(std::min<size_t>(bytes_.size(), static_cast<size_t>(size)));
  return true;
}
