// Control commands over one connection, and the applet counters read from their answers.
#include "tests/reliability/ControlChannel.h"

#include <chrono>
#include <sstream>

#include "tests/tools/EmulatorProcess.h"

namespace {

// Bounds one whole answer, however many reads it takes, not each read.
constexpr int kAnswerPatienceMs = 5000;

// True once the text ends with a whole "ok" or "error ..." line.
bool AnswerComplete(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  // The search starts before the final newline to find the one ahead of the last line. In "applet
  // id=1\nok\n", 15 characters long, it starts at 13 and finds 11, which leaves "ok\n"; a lone
  // "ok\n" has none and is taken from 0.
  const size_t start = text.rfind('\n', text.size() - 2);
  const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
  return last == "ok\n" || last.rfind("error", 0) == 0;
}

uint64_t Counter(const std::string& line, const std::string& key) {
  // The leading space keeps a key from matching the tail of a longer one. For " frames=12" the
  // digits start 8 past the match: the 6 letters, the space and the equals sign.
  const size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? 0 : std::stoull(line.substr(at + key.size() + 2));
}

}  // namespace

ControlChannel::~ControlChannel() { Close(); }

// Call only while socket_ is invalid, as Exchange does, since the handle is overwritten here.
bool ControlChannel::Connect() {
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Close();
    return false;
  }
  DisableSendDelay(socket_);
  // The token first, on every new connection; a refused one ends it.
  const std::string token = EmulatorProcess::TokenLine(tokenFile_);
  // Send is used directly because Command would come back to Connect after a failure.
  if (token.empty() || Send(token) != "ok\n") {
    Close();
    return false;
  }
  return true;
}

void ControlChannel::Close() {
  if (socket_ != kInvalidSocket) CloseSocket(socket_);
  // Makes a second Close harmless and tells Exchange to connect anew.
  socket_ = kInvalidSocket;
}

std::string ControlChannel::Command(const std::string& line) {
  // A connection to an emulator that has gone since fails once; a fresh one is tried then.
  const bool fresh = socket_ == kInvalidSocket;
  std::string answer = Exchange(line);
  // An "error" line is an answer too and is not retried; only an empty one, which a complete
  // answer never is, sends the line again.
  if (answer.empty() && !fresh) answer = Exchange(line);
  return answer;
}

std::string ControlChannel::Exchange(const std::string& line) {
  if (socket_ == kInvalidSocket && !Connect()) return "";
  return Send(line);
}

std::string ControlChannel::Send(const std::string& line) {
  const std::string request = line + "\n";
  if (SendBytes(socket_, request.data(), static_cast<int>(request.size())) !=
      static_cast<int>(request.size())) {
    Close();
    return "";
  }
  std::string answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerPatienceMs);
  while (!AnswerComplete(answer)) {
    pollfd entry{socket_, POLLIN, 0};
    char chunk[8192];
    // The 0 for a passed deadline or a failed poll is the same value as the peer's close, so all
    // three end below.
    const int n = std::chrono::steady_clock::now() < end && PollSockets(&entry, 1, 100) >= 0
                      ? ReceiveBytes(socket_, chunk, sizeof chunk)
                      : 0;
    if (n == 0 || (n < 0 && LastSocketError() != kWouldBlock && LastSocketError() != EINTR)) {
      // Closing also drops a late answer, which would otherwise be read as the reply to the next
      // command.
      Close();
      return "";
    }
    if (n > 0) answer.append(chunk, static_cast<size_t>(n));
  }
  return answer;
}

std::vector<AppletCount> ControlChannel::Applets(const std::string& name) {
  std::vector<AppletCount> applets;
  std::istringstream lines(Command("applets"));
  // The closing quote makes the match whole: "A" does not find "AB".
  const std::string quoted = " name=\"" + name + "\" ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("applet ", 0) != 0 || line.find(quoted) == std::string::npos) continue;
    applets.push_back(AppletCount{static_cast<int32_t>(Counter(line, "id")),
                                  Counter(line, "frames"), Counter(line, "faults"),
                                  Counter(line, "connects")});
  }
  return applets;
}

uint64_t ControlChannel::Frames(const std::string& name) {
  uint64_t frames = 0;
  // The sum stays 0 when the command fails, so a caller can poll while the emulator is still
  // starting.
  for (const AppletCount& applet : Applets(name)) frames += applet.frames;
  return frames;
}
