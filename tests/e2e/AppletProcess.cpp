// Starting, watching and ending the applet process from a Windows test.
#include "tests/e2e/AppletProcess.h"

#include <cwctype>
#include <vector>

namespace {

// The equals sign belongs to the prefix, so a longer name such as LCDSVC_ADDRESS2= does not match
// and stays in the block.
constexpr wchar_t kAddressVariable[] = L"LCDSVC_ADDRESS=";

// Ignores case because Windows does so in variable names. A text shorter than the prefix fails at
// its own NUL, so nothing past its end is read.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (std::towupper(*text) != std::towupper(*prefix)) return false;
  }
  return true;
}

// This process's environment block with LCDSVC_ADDRESS replaced.
std::vector<wchar_t> EnvironmentWith(const std::string& serviceAddress) {
  std::vector<wchar_t> block;
  wchar_t* strings = GetEnvironmentStringsW();
  // The block is a run of NUL-terminated strings closed by an empty one; the + 1 steps over each
  // string's NUL.
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    if (!StartsWithNoCase(entry, kAddressVariable)) {
      block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
  }
  FreeEnvironmentStringsW(strings);
  const std::wstring address =
      kAddressVariable + std::wstring(serviceAddress.begin(), serviceAddress.end());
  block.insert(block.end(), address.c_str(), address.c_str() + address.size() + 1);
  // The entry before brought its own NUL; this second one ends the whole block.
  block.push_back(L'\0');
  return block;
}

}  // namespace

AppletProcess::~AppletProcess() { Terminate(); }

bool AppletProcess::Start(const std::string& serviceAddress, const std::string& arguments) {
  // Ends an earlier applet and closes its pipe, so one object can be started several times.
  Terminate();
  // Large enough for anything the applet says, so that it never waits for a reader.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE childOutput = nullptr;
  if (!CreatePipe(&output_, &childOutput, &inherited, 1 << 16)) {
    startError_ = GetLastError();
    return false;
  }
  // The pipe was made with both ends inheritable; the reading end is for this process alone.
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  const bool started = Launch(serviceAddress, arguments, childOutput);
  // While this copy of the writing end stayed open, the reads in Output would never reach the
  // pipe's end.
  CloseHandle(childOutput);
  return started;
}

bool AppletProcess::StartDetached(const std::string& serviceAddress) {
  Terminate();
  // Wine hands a child that is given no standard handles this process's own; with none here
  // for the moment, the child has none, as after a double-click.
  const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = GetStdHandle(kinds[i]);
    SetStdHandle(kinds[i], nullptr);
  }
  const bool started = Launch(serviceAddress, "", nullptr);
  // The standard handles belong to the whole process, so they are put back whether or not the
  // launch worked.
  for (int i = 0; i < 3; ++i) SetStdHandle(kinds[i], saved[i]);
  return started;
}

bool AppletProcess::Launch(const std::string& serviceAddress, const std::string& arguments,
                           HANDLE output) {
  const std::string path = FLIGHTLCD_APPLET_PATH;
  std::wstring command = L"\"" + std::wstring(path.begin(), path.end()) + L"\"";
  // The arguments are appended as they are; a caller quotes a path that may hold spaces.
  if (!arguments.empty()) command += L" " + std::wstring(arguments.begin(), arguments.end());
  std::vector<wchar_t> environment = EnvironmentWith(serviceAddress);
  // The output's end of the pipe is inherited, and nothing else of this process (its sockets
  // among them).
  SIZE_T listSize = 0;
  // This first call only asks for the size in bytes that a list with one attribute needs; the call
  // on the allocated buffer sets it up.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> list(listSize);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (output) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &listSize);
    // The list keeps the address of output rather than its value, so output must live until the
    // list is deleted.
    UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                              &output, sizeof output, nullptr, nullptr);
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION process{};
  // Under Wine on a busy machine a start now and then fails at once and works a moment later; a
  // test is about the applet, not about that.
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may write into the command line, hence the mutable buffer. Inheritance must
    // be on for the handle list to work; without an output it is off.
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, output != nullptr, flags,
                       environment.data(), nullptr, &startup.StartupInfo, &process)) {
      break;
    }
    startError_ = GetLastError();
    // With three attempts there are at most two pauses, 400 ms in all.
    if (attempt == kStartAttempts) break;
    Sleep(200);
  }
  if (output) DeleteProcThreadAttributeList(startup.lpAttributeList);
  // The structure started zeroed, so a null handle here means that every attempt failed.
  if (!process.hProcess) return false;
  process_ = process.hProcess;
  mainThread_ = process.hThread;
  id_ = process.dwProcessId;
  return true;
}

bool AppletProcess::IsRunning() const {
  // A timeout of 0 only polls: a process handle is signaled once the process has ended.
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool AppletProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const {
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(process_, &exitCode) != 0;
}

double AppletProcess::MainThreadCpuSeconds() const {
  FILETIME created, exited, kernel, user;
  if (!mainThread_ || !GetThreadTimes(mainThread_, &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    // A FILETIME counts units of 100 ns in two 32-bit halves: 25,000,000 units / 1e7 = 2.5 s.
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

bool AppletProcess::HasVisibleWindow() const {
  struct Search {
    DWORD id;
    bool found;
  } search{id_, false};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->id && IsWindowVisible(window)) s->found = true;
        // Returning FALSE ends the enumeration at the first match.
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string AppletProcess::Output(DWORD timeoutMs) {
  std::string text;
  // Nothing is read before the process has ended; one still running at the timeout gives an empty
  // text. What is read leaves the pipe, so a second call returns nothing more.
  if (!output_ || !process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
    return text;
  }
  // Every writer has gone with the process, so the reads end at the pipe's end.
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(output_, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  return text;
}

HWND AppletProcess::FindWindowOfClass(const wchar_t* windowClass) const {
  struct Search {
    DWORD id;
    const wchar_t* windowClass;
    HWND found;
  } search{id_, windowClass, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        // Holds 63 characters and the NUL; a longer class name would be cut and not match.
        GetClassNameW(window, name, 64);
        if (owner == s->id && wcscmp(name, s->windowClass) == 0) s->found = window;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool AppletProcess::PostToWindow(const wchar_t* windowClass, UINT message, WPARAM wParam) const {
  const HWND window = FindWindowOfClass(windowClass);
  // True means that the message was queued, not that the applet has handled it.
  return window && PostMessageW(window, message, wParam, 0);
}

void AppletProcess::Terminate() {
  // Comes before the process check because a failed launch leaves a pipe without a process.
  if (output_) CloseHandle(output_);
  output_ = nullptr;
  if (!process_) return;
  TerminateProcess(process_, 1);
  // TerminateProcess only requests the end, so this waits for it, 10 s at most. For an applet that
  // has already ended it returns at once.
  WaitForSingleObject(process_, 10000);
  CloseHandle(mainThread_);
  CloseHandle(process_);
  mainThread_ = nullptr;
  process_ = nullptr;
  id_ = 0;
}
