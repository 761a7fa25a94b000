// Connecting, writing and reading with bounded waits.
#include "tests/tools/web/HttpClient.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// Limits a whole ReadUntil call, however many chunks arrive in it.
constexpr auto kPatience = std::chrono::seconds(5);

}  // namespace

HttpClient::HttpClient(uint16_t port) : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

HttpClient::~HttpClient() { CloseSocket(socket_); }

// Asking the server to close gives ReadUntil with an empty text an end to wait for; on a
// connection kept open it would use up its whole patience.
void HttpClient::Send(const std::string& method, const std::string& path, const std::string& host) {
  Write(method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
}

void HttpClient::Write(const std::string& text) {
  SendBytes(socket_, text.data(), static_cast<int>(text.size()));
}

// Text from earlier calls stays in received_ and counts, so a text already there returns at once.
std::string HttpClient::ReadUntil(const std::string& until) {
  const auto end = Clock::now() + kPatience;
  while (Clock::now() < end && (until.empty() || received_.find(until) == std::string::npos)) {
    pollfd entry{socket_, POLLIN, 0};
    // Short waits of 50 ms let the loop look at the deadline again.
    if (PollSockets(&entry, 1, 50) <= 0) continue;
    char chunk[4096];
    const int n = ReceiveBytes(socket_, chunk, sizeof chunk);
    if (n <= 0) break;
    received_.append(chunk, static_cast<size_t>(n));
  }
  return received_;
}

// Does not wait. A closed connection polls as readable and then reads 0 bytes; while sent bytes
// are still pending the answer is false, so a caller may have to ask again.
bool HttpClient::Closed() {
  pollfd entry{socket_, POLLIN, 0};
  if (PollSockets(&entry, 1, 0) <= 0) return false;
  char chunk[4096];
  const int n = ReceiveBytes(socket_, chunk, sizeof chunk);
  if (n > 0) received_.append(chunk, static_cast<size_t>(n));
  return n <= 0;
}
