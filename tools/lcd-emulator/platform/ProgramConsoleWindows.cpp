// The parent's console for a program of the GUI subsystem, text written into it as UTF-16, and
// the message box.
#include "tools/lcd-emulator/platform/ProgramConsole.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "tools/lcd-emulator/platform/Utf16.h"

namespace {

// A standard handle that leads somewhere: a console, a file, a pipe.
bool Leads(HANDLE handle) {
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

HANDLE HandleOf(std::FILE* stream) {
  const int fd = _fileno(stream);
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Points the stream, and the standard handle of that number, at the attached console. Its handle
// may write and read: a console's mode is read and set (GetConsoleMode, SetConsoleMode) only
// through a handle with read access, which freopen's does not have.
void ToConsole(std::FILE* stream, DWORD standard) {
  if (!std::freopen("CONOUT$", "w", stream)) return;  // a descriptor for the stream
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (fd < 0) {
      CloseHandle(console);
    } else {
      _dup2(fd, _fileno(stream));  // a copy of the handle, with its access, under the stream
      _close(fd);
    }
  }
  SetStdHandle(standard, HandleOf(stream));
  // Unbuffered, as a console stream is: a line shows when it is written.
  std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace

void AttachParentConsole() {
  const bool output = Leads(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool error = Leads(GetStdHandle(STD_ERROR_HANDLE));
  // Double-clicked, there is no parent console: the window and the message boxes say it all.
  if ((!output || !error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!output) ToConsole(stdout, STD_OUTPUT_HANDLE);
    if (!error) ToConsole(stderr, STD_ERROR_HANDLE);
  }
}

bool StandardOutputShowsQrCode() {
  const HANDLE handle = HandleOf(stdout);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return true;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void PrintLine(std::FILE* stream, const std::string& line) {
  const HANDLE handle = HandleOf(stream);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    return;
  }
  // A console shows bytes in its code page (850 or 437 in a stock command prompt), which is not
  // UTF-8: characters go in as UTF-16.
  std::fflush(stream);
  const std::wstring text = WideFromUtf8(line) + L"\r\n";
  DWORD written = 0;
  WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ShowStartFailure(const std::string& title, const std::string& message) {
  // Output into a file or a pipe is read by a script, which a box waiting for a click would hold
  // up; a console may be hidden behind other windows, and output into the null device or
  // nowhere is read by no one.
  const DWORD type = GetFileType(GetStdHandle(STD_ERROR_HANDLE));
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return;
  MessageBoxW(nullptr, WideFromUtf8(message).c_str(), WideFromUtf8(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
