// flightlcd.exe started under Wine against a chosen LCD service port, with its CPU time and memory.
#pragma once

#include <cstdint>
#include <string>

struct ProcessMemory {
  long long residentKb = 0;  // VmRSS: the working set
  long long privateKb = 0;   // RssAnon: resident memory that is the process's own
  long long peakKb = 0;      // VmHWM: the highest working set so far
};

// A native process's memory, from /proc.
ProcessMemory MemoryOfProcess(long long pid);

class AppletProcess {
 public:
  // The applet of this build tree.
  static std::string DefaultProgram();

  AppletProcess(std::string program, uint16_t servicePort);
  ~AppletProcess();
  AppletProcess(const AppletProcess&) = delete;
  AppletProcess& operator=(const AppletProcess&) = delete;

  // Runs it through the project's Wine wrapper with its output sent to /dev/null.
  bool Start();
  bool IsRunning();
  // Ends it at once (SIGKILL) and reaps it.
  void Stop();

  const std::string& Program() const { return program_; }
  // Under Wine the Windows process is this Linux process, every thread of it.
  long long Pid() const { return pid_; }
  // Time on a CPU of all its threads, to the nanosecond (from schedstat).
  uint64_t CpuNanoseconds() const;
  ProcessMemory Memory() const;

 private:
  std::string program_;
  uint16_t servicePort_;
  long long pid_ = -1;
};
