// One applet per user: a mutex owned for the applet's life, its process ID and a stop event.
#include "app/AppletInstance.h"

#include <sddl.h>

#include <vector>

namespace {

// The user's SID as text (S-1-5-21-...); empty when the token cannot tell.
std::wstring UserSid() {
  std::wstring text;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return text;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  wchar_t* sid = nullptr;
  if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// Owned now by this thread, whether its last owner let go or ended holding it.
bool Acquired(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

}  // namespace

AppletInstance::AppletInstance() {
  const std::wstring user = UserSid();
  mutexName_ = L"Local\\flightlcd-applet-" + user;
  stopName_ = L"Local\\flightlcd-stop-" + user;
  processName_ = L"Local\\flightlcd-process-" + user;
}

AppletInstance::~AppletInstance() {
  for (HANDLE handle : {mutex_, stop_, processId_}) {
    if (handle) CloseHandle(handle);
  }
}

bool AppletInstance::Claim() {
  // The event first: whoever finds the mutex owned then finds the event too.
  stop_ = CreateEventW(nullptr, FALSE, FALSE, stopName_.c_str());
  mutex_ = CreateMutexW(nullptr, FALSE, mutexName_.c_str());
  if (!stop_ || !mutex_) return true;
  // Owned, not merely there: a --stop or a refused second start holds the mutex open briefly.
  if (!Acquired(WaitForSingleObject(mutex_, 0))) return false;
  PublishProcessId();
  // A request left from a stop that found its applet already gone is not for this one.
  ResetEvent(stop_);
  return true;
}

AppletInstance::Stop AppletInstance::StopRunning(DWORD timeoutMs) {
  mutex_ = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, mutexName_.c_str());
  if (!mutex_) return Stop::kNoneRan;
  if (Acquired(WaitForSingleObject(mutex_, 0))) {
    ReleaseMutex(mutex_);
    return Stop::kNoneRan;
  }
  const HANDLE process = OpenRunningProcess();
  stop_ = OpenEventW(EVENT_MODIFY_STATE, FALSE, stopName_.c_str());
  bool ended = false;
  if (stop_ && SetEvent(stop_)) {
    // The mutex comes free (abandoned) as the applet's threads end; the process, and with it
    // the UDP port, is gone a moment later: both are waited for.
    const HANDLE gone[] = {mutex_, process};
    const DWORD wait = WaitForMultipleObjects(process ? 2 : 1, gone, TRUE, timeoutMs);
    // All of them signalled, the mutex as abandoned or not.
    ended = wait != WAIT_TIMEOUT && wait != WAIT_FAILED;
    if (ended) ReleaseMutex(mutex_);
  }
  if (process) CloseHandle(process);
  return ended ? Stop::kStopped : Stop::kDidNotEnd;
}

void AppletInstance::PublishProcessId() {
  processId_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                  processName_.c_str());
  void* view =
      processId_ ? MapViewOfFile(processId_, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)) : nullptr;
  if (!view) return;
  *static_cast<volatile DWORD*>(view) = GetCurrentProcessId();
  UnmapViewOfFile(view);
}

HANDLE AppletInstance::OpenRunningProcess() const {
  const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, processName_.c_str());
  if (!mapping) return nullptr;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD));
  const DWORD id = view ? *static_cast<const volatile DWORD*>(view) : 0;
  if (view) UnmapViewOfFile(view);
  CloseHandle(mapping);
  return id ? OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr;
}
