// Where a reel's bytes go: a file, or memory for a browser to fetch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ReelSink {
 public:
  virtual ~ReelSink() = default;
  // Each false leaves a reason in Error().
  virtual bool WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) = 0;
  // Cuts what lies past size.
  virtual bool Truncate(uint64_t size) = 0;
  // Nothing of the reel is left (the file is removed).
  virtual void Discard() = 0;
  // What to call it in a message, e.g. the file's path.
  virtual std::string Where() const = 0;
  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
};
