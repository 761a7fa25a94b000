// Files that must be new: created exclusively, never over an existing file or through a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Creates path for writing, owner-readable and world-readable (0644); the descriptor, or -1
// with errno set (EEXIST when anything, a link included, is there already).
int CreateNewFile(const std::string& path);
// Writes all of data at the descriptor's position; false with errno set when it cannot.
bool WriteWhole(int fd, const uint8_t* data, size_t size);
// What the open file takes on the disk: its allocated blocks where the system counts them,
// else its size in whole 4 KiB blocks. A small file takes a block or more, often many times
// its size.
uint64_t DiskBytes(int fd);
// Creates path with bytes, as CreateNewFile does; the disk space it takes, or nothing with errno
// set when it could not be created or written whole, in which case no file is left behind.
std::optional<uint64_t> WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The path in the form this system's users write and read paths in: with backslashes on Windows
// (which takes slashes too, but a path with them reads as foreign there), else as it is.
std::string SystemPath(std::string path);
// A file's path in a folder, in the system's form.
std::string JoinPath(const std::string& directory, const std::string& name);
// The n-th name tried for a file that must be new (n from 1): stem + extension, then
// stem-2 + extension, stem-3 + extension, ...
std::string NumberedName(const std::string& stem, int n, const std::string& extension);
// Writes bytes, as WriteNewFile does, to the first free one of the first tries NumberedNames:
// its path, or empty with errno set (EEXIST when all of them were taken, a link counting as
// taken).
std::string WriteNumberedFile(const std::string& stem, const std::string& extension,
                              const std::vector<uint8_t>& bytes, int tries);
