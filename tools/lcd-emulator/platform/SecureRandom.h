// Bytes from the system's secure random source, for secrets such as the pairing code.
#pragma once

#include <cstddef>
#include <string>

// Fills bytes with size random bytes; false with a message when the source fails.
bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error);
