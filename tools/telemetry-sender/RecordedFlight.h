// A recorded flight: the datagram lines of a file, replayed in order.
#pragma once

#include <cstddef>
#include <string>

class RecordedFlight {
 public:
  // The largest file taken: about 45,000 datagrams of the longest kind, many hours of ordinary
  // ones.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  // Reads the file: one datagram a line, empty lines skipped. False, with a message, when the
  // file cannot be read, is larger than kMaxFileBytes (it is read no further), holds no datagram
  // or has a line too long to be received. What it keeps is the datagram lines one after
  // another, never more than the file's size, however short its lines.
  bool Load(const std::string& path, std::string& error);

  bool Empty() const { return lines_.empty(); }
  // The next datagram in the file's order, with the line end the format closes with; after the
  // last, the first again.
  std::string Next();

 private:
  std::string lines_;  // each datagram with its '\n', one after another
  std::size_t next_ = 0;
};
