// Starting the applet under Wine, reading its figures from /proc, ending it.
#include "tests/reliability/AppletProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <vector>

namespace {

// Finds the line starting with the field name and its colon, and reads the number after it; stoll
// skips the padding and stops at the unit, so "VmRSS:   5120 kB" gives 5120. Returns -1 when the
// file cannot be opened or has no such line.
long long StatusField(const std::string& path, const std::string& field) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

}  // namespace

std::string AppletProcess::DefaultProgram() { return FLIGHTLCD_APPLET_PATH; }

AppletProcess::AppletProcess(std::string program, uint16_t servicePort)
    : program_(std::move(program)), servicePort_(servicePort) {}

AppletProcess::~AppletProcess() { Stop(); }

bool AppletProcess::Start() {
  // Ends a child from an earlier Start, so one object never owns two.
  Stop();
  std::string wrapper = FLIGHTLCD_WINE_RUN;
  char* argv[] = {&wrapper[0], &program_[0], nullptr};
  // The applet's environment, with the emulator's address for the client library.
  std::vector<std::string> variables = {"LCDSVC_ADDRESS=127.0.0.1:" + std::to_string(servicePort_)};
  for (char** v = environ; *v; ++v) {
    // Drops an inherited address, leaving the one above as the only entry of that name.
    if (std::string(*v).rfind("LCDSVC_ADDRESS=", 0) != 0) variables.push_back(*v);
  }
  // Pointers are taken only once the list is complete, since a later push_back could move the
  // strings they point into.
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(&v[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  pid_ = started ? pid : -1;
  return started;
}

bool AppletProcess::IsRunning() {
  if (pid_ <= 0) return false;
  // With WNOHANG, 0 means the child still runs. Any other result means it has ended and is now
  // reaped, or cannot be waited for, so the pid is forgotten and never signalled again.
  if (waitpid(static_cast<pid_t>(pid_), nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

void AppletProcess::Stop() {
  if (pid_ <= 0) return;
  kill(static_cast<pid_t>(pid_), SIGKILL);
  // Waits for the killed child so that no zombie remains; clearing pid_ then makes a second Stop,
  // such as the destructor's, do nothing.
  waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  pid_ = -1;
}

// Adds up the first number of each thread's schedstat, its nanoseconds on a CPU. Without a process
// the folder does not open and the result is 0.
uint64_t AppletProcess::CpuNanoseconds() const {
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  uint64_t total = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    uint64_t onCpu = 0;
    // A thread that ends between the listing and this read adds nothing.
    if (in >> onCpu) total += onCpu;
  }
  closedir(dir);
  return total;
}

ProcessMemory MemoryOfProcess(long long pid) {
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  return ProcessMemory{StatusField(status, "VmRSS"), StatusField(status, "RssAnon"),
                       StatusField(status, "VmHWM")};
}

ProcessMemory AppletProcess::Memory() const { return MemoryOfProcess(pid_); }
