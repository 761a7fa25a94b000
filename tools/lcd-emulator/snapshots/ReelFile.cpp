// Writing a reel's file in place: appended frames, rewritten counts and durations.
#include "tools/lcd-emulator/snapshots/ReelFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/lcd-emulator/platform/FileCalls.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"

// Holds one descriptor from Create until Discard or the destructor, and seeks before each write so
// that chunks can be appended or rewritten anywhere. Failures end in Failed, which turns errno
// into the text kept in error_, so no other call may come between.
std::unique_ptr<ReelFile> ReelFile::Create(const std::string& path, std::string& error) {
  const int fd = CreateNewFile(path);
  // The constructor is private, out of reach of std::make_unique.
  if (fd >= 0) return std::unique_ptr<ReelFile>(new ReelFile(path, fd));
  error = errno == EEXIST ? path + " is there already (a reel never replaces a file)"
                          : "cannot create " + path + ": " + std::strerror(errno);
  return nullptr;
}

ReelFile::~ReelFile() {
  if (fd_ >= 0) FileCalls::Close(fd_);
}

bool ReelFile::WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) {
  if (fd_ < 0 || !FileCalls::Seek(fd_, offset)) return Failed();
  return WriteWhole(fd_, bytes.data(), bytes.size()) || Failed();
}

bool ReelFile::Truncate(uint64_t size) { return FileCalls::Truncate(fd_, size) || Failed(); }

void ReelFile::Discard() {
  if (fd_ >= 0) FileCalls::Close(fd_);
  // Keeps the destructor from closing the number again, when it may already belong to another
  // file.
  fd_ = -1;
  std::remove(path_.c_str());
}

bool ReelFile::Failed() {
  error_ = errno == ENOSPC ? "the disk is full" : std::strerror(errno);
  return false;
}
