// Buffering a peer's bytes until a message is whole.
#include "lcdsvc/WireReader.h"

void WireReader::Append(const uint8_t* data, size_t size) {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

WireDecode WireReader::Next(WireMessage& message) {
  if (malformed_) return WireDecode::kMalformed;
  size_t used = 0;
  const WireDecode result = DecodeWireMessage(buffer_.data() + start_, buffer_.size() - start_,
                                              direction_, message, &used);
  if (result == WireDecode::kMalformed) {
    malformed_ = true;
  } else if (result == WireDecode::kMessage) {
    start_ += used;
  } else if (start_ > 0) {
    // Keep the buffer no larger than one message plus what arrived since.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  return result;
}
