// The secure random source on Windows: the system's preferred generator through BCryptGenRandom.
#include "tools/lcd-emulator/platform/SecureRandom.h"

#include <windows.h>
#include <bcrypt.h>

#include <climits>

// Fills the whole buffer with one call to the system generator, or reports why it could not.
bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error) {
  // The call takes a 32-bit ULONG; a larger size would be cut by the cast, leaving the tail
  // unfilled.
  if (size > ULONG_MAX) {
    error = "no random bytes: too many asked for";
    return false;
  }
  const NTSTATUS status =
      BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status != 0) {
    error = "no random bytes: BCryptGenRandom failed (status " +
            std::to_string(static_cast<unsigned long>(status)) + ")";
    return false;
  }
  return true;
}
