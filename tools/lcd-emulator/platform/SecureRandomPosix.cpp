// The secure random source on Linux: getrandom, which waits only until the pool is first seeded.
#include "tools/lcd-emulator/platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(bytes + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("no random bytes: ") + std::strerror(errno);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}
