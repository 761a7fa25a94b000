// The user's data folder on Linux, after the XDG base directories.
#include "tools/lcd-emulator/platform/UserDataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string UserDataFile(const std::string& name, std::string& error) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  // A relative XDG_DATA_HOME counts as unset, as desktop programs treat it.
  if (data && data[0] == '/') {
    folder = data;
  } else if (home && home[0] == '/') {
    folder = std::string(home) + "/.local/share";
  } else {
    error = "neither HOME nor XDG_DATA_HOME is set: there is no folder for the emulator's files";
    return "";
  }
  folder += "/flightlcd/lcd-emulator";
  // Each missing folder on the way, for this user alone; those already there are left as they are.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + part + ": " + std::strerror(errno);
      return "";
    }
    if (slash == std::string::npos) break;
  }
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    error = folder + " is not a folder";
    return "";
  }
  return folder + "/" + name;
}
