// Calls on files by descriptor that each system spells its own way, for the snapshot and reel
// files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FileCalls {
 public:
  // Creates path for writing, owner-readable and world-readable (0644), never over anything
  // there already and never through a link; the descriptor, or -1 with errno set (EEXIST when
  // anything, a link included, is there).
  static int CreateNew(const std::string& path);
  // One write at the descriptor's position: the bytes written, or -1 with errno set.
  static long Write(int fd, const uint8_t* data, size_t size);
  // Moves the position to offset from the start; false with errno set.
  static bool Seek(int fd, uint64_t offset);
  // Cuts or extends the file to size; false with errno set.
  static bool Truncate(int fd, uint64_t size);
  // 0, or -1 with errno set.
  static int Close(int fd);
  // What the open file takes on the disk: its allocated blocks where the system counts them,
  // else its size in whole 4 KiB blocks; 0 when it cannot be asked.
  static uint64_t DiskBytes(int fd);
};
