// Exclusive creation and whole writes, for the snapshot and reel files.
#include "tools/lcd-emulator/snapshots/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

#ifndef O_NOFOLLOW
constexpr int O_NOFOLLOW = 0;  // Windows has no symbolic links that open follows unasked
#endif
#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif

constexpr uint64_t kAssumedBlock = 4096;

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

uint64_t DiskBytes(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return 0;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  const uint64_t blocks = (size + kAssumedBlock - 1) / kAssumedBlock * kAssumedBlock;
#ifdef _WIN32
  return blocks;
#else
  // Never less than whole blocks: a file system may report none for a small file it keeps in
  // its own records, or for blocks it has not allocated yet.
  return std::max(blocks, static_cast<uint64_t>(status.st_blocks) * 512);
#endif
}

std::optional<uint64_t> WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = CreateNewFile(path);
  if (fd < 0) return std::nullopt;
  const bool written = WriteWhole(fd, bytes.data(), bytes.size());
  const uint64_t disk = written ? DiskBytes(fd) : 0;
  int error = errno;
  const bool closed = close(fd) == 0;
  if (written && closed) return disk;
  if (written) error = errno;
  std::remove(path.c_str());
  errno = error;
  return std::nullopt;
}

std::string SystemPath(std::string path) {
  constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  std::replace(path.begin(), path.end(), '/', separator);
  return path;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  return SystemPath(directory + "/" + name);
}

std::string NumberedName(const std::string& stem, int n, const std::string& extension) {
  return stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
}

std::string WriteNumberedFile(const std::string& stem, const std::string& extension,
                              const std::vector<uint8_t>& bytes, int tries) {
  errno = EEXIST;
  for (int n = 1; n <= tries; ++n) {
    const std::string path = NumberedName(stem, n, extension);
    if (WriteNewFile(path, bytes)) return path;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}
