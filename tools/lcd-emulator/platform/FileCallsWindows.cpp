// File calls by descriptor on Windows, through the C runtime's descriptors.
#include "tools/lcd-emulator/platform/FileCalls.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>

#include "tools/lcd-emulator/platform/Utf16.h"

namespace {

constexpr uint64_t kAssumedBlock = 4096;

}  // namespace

int FileCalls::CreateNew(const std::string& path) {
  // No symbolic links that open follows unasked; binary, so that no byte is translated.
  return _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                _S_IREAD | _S_IWRITE);
}

long FileCalls::Write(int fd, const uint8_t* data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
}

bool FileCalls::Seek(int fd, uint64_t offset) {
  return _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) >= 0;
}

// A reel file stays below 2 GiB (its bound is at most 1 GiB), within what _chsize takes.
bool FileCalls::Truncate(int fd, uint64_t size) {
  return size <= LONG_MAX && _chsize(fd, static_cast<long>(size)) == 0;
}

int FileCalls::Close(int fd) { return _close(fd); }

uint64_t FileCalls::DiskBytes(int fd) {
  struct _stati64 status {};
  if (_fstati64(fd, &status) != 0) return 0;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  return (size + kAssumedBlock - 1) / kAssumedBlock * kAssumedBlock;
}
