// Exclusive creation and whole writes, for the snapshot and reel files.
#include "tools/lcd-emulator/snapshots/NewFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "tools/lcd-emulator/platform/FileCalls.h"

// Creates files under names that must be free and removes those it could not finish.
// WriteNumberedFile tries one name after another through WriteNewFile, which creates, writes,
// measures and closes. The reason for a failure travels between them in errno alone.
int CreateNewFile(const std::string& path) { return FileCalls::CreateNew(path); }

bool WriteWhole(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const long n = FileCalls::Write(fd, data + done, size - done);
    // A signal cut in before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno of its own, and the callers would read an old
      // one.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

uint64_t DiskBytes(int fd) { return FileCalls::DiskBytes(fd); }

std::optional<uint64_t> WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = CreateNewFile(path);
  if (fd < 0) return std::nullopt;
  const bool written = WriteWhole(fd, bytes.data(), bytes.size());
  const uint64_t disk = written ? DiskBytes(fd) : 0;
  // Kept now because Close and remove may overwrite errno.
  int error = errno;
  // Closing can be the first call to report a failed write, so it counts towards success.
  const bool closed = FileCalls::Close(fd) == 0;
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
    // Only a taken name is worth the next number; a full disk, say, would fail for each of them.
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}
