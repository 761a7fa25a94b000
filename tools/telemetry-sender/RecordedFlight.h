// A recorded flight: the datagram lines of a file, replayed in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class RecordedFlight {
 public:
  // The largest file taken: about 45,000 datagrams of the longest kind, many hours of ordinary
  // ones.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  // Reads the file whole: one datagram a line, empty lines skipped. False, with a message, when
  // the file cannot be read, is larger than kMaxFileBytes (it is read no further), holds no
  // datagram or has a line too long to be received.
  bool Load(const std::string& path, std::string& error);

  std::size_t Size() const { return datagrams_.size(); }
  // The datagram of the index-th non-empty line, with the line end the format closes with.
  const std::string& Datagram(std::size_t index) const { return datagrams_[index]; }

 private:
  std::vector<std::string> datagrams_;
};
