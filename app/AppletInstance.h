// This user's one running applet, known by three named objects of the logon session: a mutex
// that the running applet owns, the process ID it publishes, and an event that asks it to end.
#pragma once

#include <windows.h>

#include <string>

class AppletInstance {
 public:
  enum class Stop { kStopped, kNoneRan, kDidNotEnd };

  AppletInstance();
  ~AppletInstance();
  AppletInstance(const AppletInstance&) = delete;
  AppletInstance& operator=(const AppletInstance&) = delete;

  // Makes this process the user's running applet, false when another one already is. When the
  // objects cannot be made at all the applet runs unguarded (true).
  bool Claim();
  // Signalled when a --stop asks this applet to end; null when Claim could not make it.
  HANDLE StopRequest() const { return stop_; }
  // Asks the user's running applet to end and waits at most timeoutMs for its process to be
  // gone, sockets and all.
  Stop StopRunning(DWORD timeoutMs);

 private:
  void PublishProcessId();
  // The running applet's process, opened before it is asked to end; null when it has not yet
  // published its ID.
  HANDLE OpenRunningProcess() const;

  // All named after the user's SID, so that two users of one session never meet.
  std::wstring mutexName_;
  std::wstring stopName_;
  std::wstring processName_;
  HANDLE mutex_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE processId_ = nullptr;
};
