// A page file on disk: its time and size without opening it, and its text read only from a
// regular file of a page file's size.
#pragma once

#include <windows.h>

#include <string>

// What the file looks like from outside; equal stamps mean an unchanged file.
struct PageFileStamp {
  // 0 when the file's attributes were read, else the system's error.
  DWORD error = 0;
  DWORD attributes = 0;
  ULONGLONG size = 0;
  FILETIME written{};

  bool operator==(const PageFileStamp& other) const;
  bool operator!=(const PageFileStamp& other) const { return !(*this == other); }
};

PageFileStamp LookAtPageFile(const std::wstring& path);

enum class PageFileRead {
  kRead,
  // Not a file that can be read: a folder, a device, a pipe, too large, missing.
  kRefused,
  // It changed while it was read, as an editor saving it makes it: worth another look.
  kChanging,
};

// Reads the whole of a regular file of at most kMaxPageFileBytes into text; else says why in
// error. A device or a pipe is refused before anything is read from it, so it never blocks.
PageFileRead ReadPageFileText(const std::wstring& path, std::string& text, std::string& error);
