// Random bytes from getrandom, the code file's checks, the constant-time comparison.
#include "tools/lcd-emulator/web/PairingCode.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBytes = PairingCode::kLength / 2;

}  // namespace

bool PairingCode::Generate(std::string& error) {
  unsigned char bytes[kBytes];
  size_t got = 0;
  while (got < kBytes) {
    const ssize_t n = getrandom(bytes + got, kBytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("no random bytes for the pairing code: ") + std::strerror(errno);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  code_.clear();
  for (unsigned char b : bytes) {
    code_ += kHex[b >> 4];
    code_ += kHex[b & 15];
  }
  return true;
}

bool PairingCode::LoadOrCreate(const std::string& path, std::string& error) {
  // Never through a link: the file is made or read where it is named.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!Generate(error)) return false;
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string line = code_ + "\n";
    const bool written =
        fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const int code = errno;
    if (fd >= 0) close(fd);
    if (!written) {
      error = "cannot write the pairing code file " + path + ": " + std::strerror(code);
      return false;
    }
    return true;
  }
  if (fd < 0) {
    error = "cannot read the pairing code file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  char text[kLength + 2] = {};
  const ssize_t n = fstat(fd, &status) == 0 ? read(fd, text, sizeof text) : -1;
  close(fd);
  if (!S_ISREG(status.st_mode) || (status.st_mode & 077) != 0 || status.st_uid != geteuid()) {
    error = "the pairing code file " + path +
            " must be a file of yours that only you may read and write (chmod 600)";
    return false;
  }
  std::string read(text, n > 0 ? static_cast<size_t>(n) : 0);
  if (!read.empty() && read.back() == '\n') read.pop_back();
  if (!WellFormed(read)) {
    error = "the pairing code file " + path + " does not hold a code (" + std::to_string(kLength) +
            " hexadecimal digits); remove it to make a new one";
    return false;
  }
  code_ = read;
  return true;
}

bool PairingCode::Matches(const std::string& candidate) const {
  // The length is no secret (every code has kLength digits); the digits are.
  if (code_.size() != kLength || candidate.size() != kLength) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < kLength; ++i) {
    difference |= static_cast<unsigned char>(code_[i] ^ candidate[i]);
  }
  return difference == 0;
}

bool PairingCode::WellFormed(const std::string& text) {
  if (text.size() != kLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
