// Files that must be new: created exclusively, never over an existing file or through a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Creates path for writing, owner-readable and world-readable (0644); the descriptor, or -1
// with errno set (EEXIST when anything, a link included, is there already).
int CreateNewFile(const std::string& path);
// Writes all of data at the descriptor's position; false with errno set when it cannot.
bool WriteWhole(int fd, const uint8_t* data, size_t size);
