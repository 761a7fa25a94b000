// A page file the applet shows while the pilot edits it: looked at between passes, at most once
// a second, and put on the LCD when it changed and reads well, or its error shown over the pages.
#pragma once

#include <windows.h>

#include <string>

#include "app/FlightPages.h"
#include "app/PageFileSource.h"

class LivePageFile {
 public:
  // path: the file as given (UTF-8); its name, without folders, heads the error line.
  LivePageFile(FlightPages& pages, const std::string& path);

  // Looks at the file's time and size (the first call at once, later ones when a second has
  // passed on the tick counter) and reads it when they changed: a good file's pages replace
  // those in use, a bad one leaves them and shows its first error until the file is mended.
  void Check();

 private:
  void Load(const PageFileStamp& stamp);

  FlightPages& pages_;
  std::wstring path_;
  std::string name_;
  bool looked_ = false;
  DWORD lookedAt_ = 0;
  // The stamp of the file last read, good or bad.
  bool read_ = false;
  PageFileStamp stamp_;
};

// The name the error line gives the file: the part after the last folder separator.
std::string PageFileName(const std::string& path);
