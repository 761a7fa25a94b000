// Starting and ending the emulator program from a test, natively or from under Wine.
#include "tests/tools/EmulatorProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "lcdsvc/SocketApi.h"
#include "tests/lcdsvc/TestEnvironment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
// Runs the emulator as a child process and talks to it over its loopback control port. Start
// spawns it and polls "state" until an answer comes; Stop sends "quit", polls until the answers
// cease, and then reaps the child. Each Control call opens and closes its own connection, so no
// socket outlives a command. pid_ is positive while there is a child to end and -1 otherwise,
// which makes repeated stops harmless.
constexpr auto kPatience = std::chrono::seconds(10);
// Passed on as --lifetime, so an emulator whose test crashed ends by itself after four minutes.
constexpr int kLifetimeSeconds = 240;

// Needs at least two characters, which the caller checks. The search starts before the final
// newline: in "path x\nok\n" (10 characters) it runs back from index 8, finds the newline at 6 and
// leaves "ok\n".
bool IsLastLine(const std::string& answer) {
  const size_t start = answer.rfind('\n', answer.size() - 2);
  const std::string last = answer.substr(start == std::string::npos ? 0 : start + 1);
  return last == "ok\n" || last.rfind("error", 0) == 0;
}

#ifdef _WIN32
// A native program started from under Wine inherits Wine's own output; the shell sends it away.
long long Spawn(const std::vector<std::string>& args) {
  // The shell takes the program path, the first argument after the script, as $0 and the rest as
  // $@; exec then puts the program in the shell's place.
  std::string command = "/bin/sh -c \"exec \\\"$0\\\" \\\"$@\\\" </dev/null >/dev/null 2>&1\"";
  for (const std::string& a : args) command += " \"" + a + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine hands out no usable id for a native process; it is ended through its control port.
  return 1;
}
#else
long long Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which live until execv has copied them. The cast only
  // satisfies its signature.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers that the
    // child copied from the test.
    _exit(127);
  }
  return pid;
}
#endif

#ifndef _WIN32
// Waits at most kPatience for the process to end; kills it when it has not. False then.
bool ReapWithin(pid_t pid, int& status) {
  const auto end = Clock::now() + kPatience;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      // Collects the killed child so that no zombie stays behind; status is left as it was.
      waitpid(pid, nullptr, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
#endif

}  // namespace

std::string EmulatorProcess::ProgramPath() {
  // The benchmarks' trees name the emulator of their own native tree.
  const char* given = std::getenv("FLIGHTLCD_EMULATOR");
  // A variable that is set but empty counts as not set.
  return given && *given ? given : FLIGHTLCD_EMULATOR_PATH;
}

// The token file is the native program's, in /tmp, named after the control port, which no other
// test uses at the same time; a test under Wine reaches it through Wine's drive Z:, the root.
EmulatorProcess::EmulatorProcess()
    : servicePort_(FreeLoopbackPort()),
      controlPort_(FreeLoopbackPort()),
      tokenFile_("/tmp/flightlcd-test-control-" + std::to_string(controlPort_) + ".token") {}

std::string EmulatorProcess::TokenLine(const std::string& tokenFile) {
#ifdef _WIN32
  std::ifstream file("Z:" + tokenFile);
#else
  std::ifstream file(tokenFile);
#endif
  std::string token;
  return std::getline(file, token) && !token.empty() ? "token " + token : std::string();
}

EmulatorProcess::~EmulatorProcess() { Stop(); }

bool EmulatorProcess::Start(const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args = {ProgramPath(),
                                   "--no-view",
                                   "--port",
                                   std::to_string(servicePort_),
                                   "--control-port",
                                   std::to_string(controlPort_),
                                   "--control-token-file",
                                   tokenFile_,
                                   "--lifetime",
                                   std::to_string(kLifetimeSeconds)};
  // No web view unless a port is given for it: its default port is the user's.
  if (std::find(extraArgs.begin(), extraArgs.end(), "--web-port") == extraArgs.end()) {
    args.push_back("--no-web");
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  pid_ = Spawn(args);
  return pid_ > 0 && WaitUntilAnswering(true);
}

std::string EmulatorProcess::StartFailure() const {
  return "the emulator " + ProgramPath() + " did not answer on control port " +
         std::to_string(controlPort_) + " within " + std::to_string(kPatience.count()) + " s";
}

void EmulatorProcess::Stop() {
  if (pid_ <= 0) return;
  Control("quit");
  // The answer to "quit" is not examined; silence on the control port is what counts. The process
  // may outlast that port for a moment, so it is reaped separately.
  WaitUntilAnswering(false);
#ifndef _WIN32
  int status = 0;
  ReapWithin(static_cast<pid_t>(pid_), status);
#endif
  pid_ = -1;
}

void EmulatorProcess::Kill() {
#ifdef _WIN32
  Stop();
#else
  if (pid_ <= 0) return;
  kill(static_cast<pid_t>(pid_), SIGKILL);
  waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  pid_ = -1;
#endif
}

#ifndef _WIN32
int EmulatorProcess::StopWithSignal(int signal) {
  if (pid_ <= 0) return -1;
  kill(static_cast<pid_t>(pid_), signal);
  int status = 0;
  const bool ended = ReapWithin(static_cast<pid_t>(pid_), status);
  // The child has been waited for in either case, so its id must be forgotten: the system may give
  // it to another process.
  pid_ = -1;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

std::string EmulatorProcess::Control(const std::string& command) const {
  const std::string token = TokenLine(tokenFile_);
  if (token.empty()) return std::string();
  SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(controlPort_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string lines = token + "\n" + command + "\n";
    SendBytes(s, lines.data(), static_cast<int>(lines.size()));
    const auto end = Clock::now() + kPatience;
    // The token's "ok" first, then the command's answer; or the token's refusal alone.
    auto complete = [&answer] {
      if (answer.empty() || answer.back() != '\n') return false;
      if (answer.rfind("error", 0) == 0) return true;
      return answer.size() > 3 && answer.rfind("ok\n", 0) == 0 && IsLastLine(answer.substr(3));
    };
    while (!complete() && Clock::now() < end) {
      pollfd entry{s, POLLIN, 0};
      if (PollSockets(&entry, 1, 100) <= 0) continue;
      char chunk[4096];
      const int n = ReceiveBytes(s, chunk, sizeof chunk);
      if (n <= 0) break;
      answer.append(chunk, static_cast<size_t>(n));
    }
  }
  CloseSocket(s);
  return answer.rfind("ok\n", 0) == 0 ? answer.substr(3) : answer;
}

bool EmulatorProcess::WaitUntilAnswering(bool answering) const {
  const auto end = Clock::now() + kPatience;
  while (Clock::now() < end) {
    // One loop serves both directions. A refused connection gives "", which counts as not
    // answering: Start waits for that to end, Stop for it to begin.
    if ((Control("state").rfind("plugged=", 0) == 0) == answering) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
