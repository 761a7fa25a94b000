// The emulator program started by a test on free loopback ports, headless, and its control
// interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EmulatorProcess {
 public:
  // The path of the native emulator program: FLIGHTLCD_EMULATOR when set, else the build's.
  static std::string ProgramPath();

  EmulatorProcess();
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // Starts it with --no-view and a lifetime as a safety net, on this object's ports (the same
  // ones again after Stop), and --no-web unless extraArgs give --web-port; true once its
  // control interface answers.
  bool Start(const std::vector<std::string>& extraArgs = {});
  // Why Start failed, for a test's message: what it waited for and how long.
  std::string StartFailure() const;
  // Asks it to quit and waits until it has.
  void Stop();
  // Ends it at once without asking (natively SIGKILL; under Wine it is asked to quit, since a
  // Windows process cannot signal a native one).
  void Kill();
#ifndef _WIN32
  // Sends the signal and waits a bounded time for the end; the exit status, or -1 when it did
  // not exit by itself (it is then killed).
  int StopWithSignal(int signal);
#endif

#ifndef _WIN32
  // The process id while it runs.
  long long Pid() const { return pid_; }
#endif
  uint16_t ServicePort() const { return servicePort_; }
  uint16_t ControlPort() const { return controlPort_; }
  // Where the emulator writes its control token (--control-token-file), as the native program
  // names it.
  const std::string& TokenFile() const { return tokenFile_; }
  // The token line a control client sends first ("token ..."), read from the token file; empty
  // while there is none.
  static std::string TokenLine(const std::string& tokenFile);
  // Sends the token, then one control command; the command's answer up to its "ok" or "error"
  // line, the token's refusal, or "" when none came.
  std::string Control(const std::string& command) const;

 private:
  bool WaitUntilAnswering(bool answering) const;

  uint16_t servicePort_ = 0;
  uint16_t controlPort_ = 0;
  std::string tokenFile_;
  long long pid_ = -1;
};
