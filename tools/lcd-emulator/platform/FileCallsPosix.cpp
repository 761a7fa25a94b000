// File calls by descriptor on POSIX systems.
#include "tools/lcd-emulator/platform/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr uint64_t kAssumedBlock = 4096;

}  // namespace

int FileCalls::CreateNew(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
}

long FileCalls::Write(int fd, const uint8_t* data, size_t size) {
  return static_cast<long>(write(fd, data, size));
}

bool FileCalls::Seek(int fd, uint64_t offset) {
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool FileCalls::Truncate(int fd, uint64_t size) {
  return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

int FileCalls::Close(int fd) { return close(fd); }

uint64_t FileCalls::DiskBytes(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return 0;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  const uint64_t blocks = (size + kAssumedBlock - 1) / kAssumedBlock * kAssumedBlock;
  // Never less than whole blocks: a file system may report none for a small file it keeps in
  // its own records, or for blocks it has not allocated yet.
  return std::max(blocks, static_cast<uint64_t>(status.st_blocks) * 512);
}
