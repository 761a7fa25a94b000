// The user's data folder on Windows: under the user's local application data folder.
#include "tools/lcd-emulator/platform/UserDataFolder.h"

#include <windows.h>
#include <shlobj.h>

#include "tools/lcd-emulator/platform/Utf16.h"

std::string UserDataFile(const std::string& name, std::string& error) {
  wchar_t local[MAX_PATH] = {};
  // The user's own folder: only the user (and the system and the administrators) may enter it,
  // and what is made in it inherits that. (This form needs shell32 alone, which every Windows
  // has, where the known-folder call would need ole32 too.)
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, local))) {
    error = "this user has no local application data folder to keep the pairing code in";
    return "";
  }
  std::wstring folder = local;
  for (const wchar_t* part : {L"\\flightlcd", L"\\lcd-emulator"}) {
    folder += part;
    const DWORD failure = CreateDirectoryW(folder.c_str(), nullptr) ? 0 : GetLastError();
    if (failure && failure != ERROR_ALREADY_EXISTS) {
      error = "cannot make the folder " + Utf8FromWide(folder.c_str()) + " (error " +
              std::to_string(failure) + ")";
      return "";
    }
  }
  return Utf8FromWide(folder.c_str()) + "\\" + name;
}
