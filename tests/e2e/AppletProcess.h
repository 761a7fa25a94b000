// flightlcd.exe started by a test with the LCD service's address in its environment.
#pragma once

#include <windows.h>

#include <string>

class AppletProcess {
 public:
  AppletProcess() = default;
  // Ends the applet if it still runs.
  ~AppletProcess();
  AppletProcess(const AppletProcess&) = delete;
  AppletProcess& operator=(const AppletProcess&) = delete;

  // Starts it with LCDSVC_ADDRESS set to serviceAddress and the rest of this process's
  // environment; false when it could not be started, after a few tries.
  bool Start(const std::string& serviceAddress) { return Start(serviceAddress, ""); }
  // The same with these arguments after the program's name; its standard output and error go
  // into one pipe, for Output.
  bool Start(const std::string& serviceAddress, const std::string& arguments);
  // The same as a double-click starts it: no standard handles, nothing inherited.
  bool StartDetached(const std::string& serviceAddress);
  // The system's error number of the last start that failed.
  DWORD StartError() const { return startError_; }
  bool IsRunning() const;
  // Waits at most timeoutMs for the end; true with the exit code when it ended.
  bool WaitForExit(DWORD timeoutMs, DWORD& exitCode) const;
  // User and kernel time that its main thread, the one of the run loop, has used so far. (Wine
  // answers GetProcessTimes for a running process with fixed values; thread times are measured.)
  double MainThreadCpuSeconds() const;
  // A visible top-level window of the applet exists.
  bool HasVisibleWindow() const;
  // The applet's top-level window of that class, shown or hidden; null when it has none.
  HWND FindWindowOfClass(const wchar_t* windowClass) const;
  // Posts the message to that window; false when there is none.
  bool PostToWindow(const wchar_t* windowClass, UINT message, WPARAM wParam) const;
  // What it wrote on standard output and error; reads until it has ended, at most timeoutMs.
  std::string Output(DWORD timeoutMs);
  // TerminateProcess, then waits for the end.
  void Terminate();

 private:
  HANDLE process_ = nullptr;
  HANDLE mainThread_ = nullptr;
  HANDLE output_ = nullptr;
  bool Launch(const std::string& serviceAddress, const std::string& arguments, HANDLE output);
  DWORD id_ = 0;
  DWORD startError_ = 0;
  static constexpr int kStartAttempts = 3;
};
