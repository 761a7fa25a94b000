// A reel written to a file that the reel creates (see NewFile.h) and keeps open while recording.
#pragma once

#include <memory>
#include <string>

#include "tools/lcd-emulator/snapshots/ReelSink.h"

class ReelFile : public ReelSink {
 public:
  // The file made anew at path; null, with why in error, when it cannot be.
  static std::unique_ptr<ReelFile> Create(const std::string& path, std::string& error);
  ~ReelFile() override;
  ReelFile(const ReelFile&) = delete;
  ReelFile& operator=(const ReelFile&) = delete;

  bool WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) override;
  bool Truncate(uint64_t size) override;
  void Discard() override;
  std::string Where() const override { return path_; }

 private:
  ReelFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  bool Failed();

  std::string path_;
  int fd_;
};
