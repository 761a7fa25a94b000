// Cuts a byte stream from a peer into whole messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lcdsvc/WireMessage.h"

class WireReader {
 public:
  explicit WireReader(WireDirection direction) : direction_(direction) {}

  // Room for this many bytes, so that appending within it allocates nothing.
  void Reserve(size_t size) { buffer_.reserve(size); }
  void Append(const uint8_t* data, size_t size);
  // The next whole message. After kMalformed the stream cannot be trusted again: every later
  // call answers kMalformed too.
  WireDecode Next(WireMessage& message);
  // Bytes received that are not yet part of a whole message.
  size_t Pending() const { return buffer_.size() - start_; }

 private:
  WireDirection direction_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  bool malformed_ = false;
};
