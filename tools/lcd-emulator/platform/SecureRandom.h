// Bytes from the system's secure random source, for secrets such as the pairing code.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Fills bytes with size random bytes; false with a message when the source fails.
bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error);

// size random bytes as 2 x size lowercase hexadecimal digits; empty, with why in error, when the
// source fails.
inline std::string SecureRandomHex(size_t size, std::string& error) {
  std::vector<unsigned char> bytes(size);
  if (!FillSecureRandom(bytes.data(), size, error)) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}
