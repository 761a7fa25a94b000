// The owner-only file on Linux: mode 0600 and this user's, opened without following a link or
// blocking on a FIFO.
#include "tools/lcd-emulator/platform/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const OwnerOnlyFile::kRepair = "chmod 600";

OwnerOnlyFile::Outcome OwnerOnlyFile::Read(const std::string& path, size_t maxBytes,
                                           std::string& text, std::string& error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Outcome::kMissing;
    // A link is refused by O_NOFOLLOW with ELOOP: it is not a file of the owner's.
    if (errno == ELOOP) return Outcome::kUnsuitable;
    error = std::strerror(errno);
    return Outcome::kFailed;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & 077) != 0 ||
      status.st_uid != geteuid()) {
    close(fd);
    return Outcome::kUnsuitable;
  }
  std::vector<char> bytes(maxBytes);
  const ssize_t n = read(fd, bytes.data(), bytes.size());
  const int code = errno;
  close(fd);
  if (n < 0) {
    error = std::strerror(code);
    return Outcome::kFailed;
  }
  text.assign(bytes.data(), static_cast<size_t>(n));
  return Outcome::kRead;
}

bool OwnerOnlyFile::Create(const std::string& path, const std::string& text, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // On the disk before it counts as written, so that a replacing rename never leaves it empty.
  const bool written = fd >= 0 &&
                       write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       fsync(fd) == 0;
  const int code = errno;
  if (fd >= 0 && close(fd) != 0 && written) {
    error = std::strerror(errno);
    return false;
  }
  if (!written) error = std::strerror(code);
  return written;
}

bool OwnerOnlyFile::Replace(const std::string& path, const std::string& text, std::string& error) {
  const std::string fresh = path + ".new";
  // One left by a run that ended half-way is of no use.
  unlink(fresh.c_str());
  if (!Create(fresh, text, error)) {
    unlink(fresh.c_str());
    return false;
  }
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    unlink(fresh.c_str());
    return false;
  }
  return true;
}
