// Exclusive creation and whole writes, for the snapshot and reel files.
#include "tools/lcd-emulator/snapshots/NewFile.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

namespace {

#ifndef O_NOFOLLOW
constexpr int O_NOFOLLOW = 0;  // Windows has no symbolic links that open follows unasked
#endif
#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif

}  // namespace

int CreateNewFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_BINARY, 0644);
}

bool WriteWhole(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const auto n = write(fd, data + done, static_cast<unsigned>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
