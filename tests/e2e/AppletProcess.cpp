// Starting, watching and ending the applet process from a Windows test.
#include "tests/e2e/AppletProcess.h"

#include <cwctype>
#include <vector>

namespace {

// The '=' belongs to the prefix, so a variable whose name merely begins with LCDSVC_ADDRESS is not
// taken for this one.
constexpr wchar_t kAddressVariable[] = L"LCDSVC_ADDRESS=";

// Ignores case because Windows does so for variable names. A text shorter than the prefix fails at
// its terminating zero, so nothing past its end is read.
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
  // The block is a run of zero-terminated strings closed by an empty one, which ends the loop. The
  // + 1 steps over each terminator.
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    if (!StartsWithNoCase(entry, kAddressVariable)) {
      block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
  }
  FreeEnvironmentStringsW(strings);
  const std::wstring address =
      kAddressVariable + std::wstring(serviceAddress.begin(), serviceAddress.end());
  block.insert(block.end(), address.c_str(), address.c_str() + address.size() + 1);
  // This second zero in a row closes the block; without it CreateProcessW would read past the end.
  block.push_back(L'\0');
  return block;
}

}  // namespace

AppletProcess::~AppletProcess() { Terminate(); }

bool AppletProcess::Start(const std::string& serviceAddress) {
  // Ends an applet from an earlier Start, whose handles would otherwise be overwritten and leaked.
  Terminate();
  const std::string path = FLIGHTLCD_APPLET_PATH;
  std::wstring command = L"\"" + std::wstring(path.begin(), path.end()) + L"\"";
  std::vector<wchar_t> environment = EnvironmentWith(serviceAddress);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Under Wine on a busy machine a start now and then fails at once and works a moment later; a
  // test is about the applet, not about that.
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may write to the command line, hence the mutable buffer. The flag tells it
    // that the environment is made of wide characters.
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), nullptr, &startup, &process)) {
      break;
    }
    startError_ = GetLastError();
    if (attempt == kStartAttempts) return false;
    Sleep(200);
  }
  process_ = process.hProcess;
  mainThread_ = process.hThread;
  id_ = process.dwProcessId;
  return true;
}

bool AppletProcess::IsRunning() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool AppletProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const {
  // Having no process and running out of time both give false, with exitCode left as it was.
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(process_, &exitCode) != 0;
}

double AppletProcess::MainThreadCpuSeconds() const {
  FILETIME created, exited, kernel, user;
  if (!mainThread_ || !GetThreadTimes(mainThread_, &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    // FILETIME counts units of 100 ns, so 20,000,000 of them make 2 seconds.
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
  // The lambda captures nothing, as a Windows callback must be a plain function; the search
  // travels through LPARAM. Returning FALSE stops the enumeration at the first match.
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->id && IsWindowVisible(window)) s->found = true;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void AppletProcess::Terminate() {
  if (!process_) return;
  TerminateProcess(process_, 1);
  // TerminateProcess returns before the process is gone, hence the wait.
  WaitForSingleObject(process_, 10000);
  CloseHandle(mainThread_);
  CloseHandle(process_);
  mainThread_ = nullptr;
  process_ = nullptr;
  id_ = 0;
}
