// Deadlines of the connections that are reading a request, and the thread that enforces them.
#include "tools/lcd-emulator/web/WebConnections.h"

#include <sys/socket.h>

#include <string>

namespace {

const std::string kTimedOutBody =
    "request timeout: a request must come whole within a few seconds\n";
const std::string kTimedOut =
    "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Connection: close\r\nContent-Length: " +
    std::to_string(kTimedOutBody.size()) + "\r\n\r\n" + kTimedOutBody;

}  // namespace

WebConnections::WebConnections(Clock::duration requestTimeout)
    : requestTimeout_(requestTimeout), watcher_([this] { Watch(); }) {}

WebConnections::~WebConnections() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

void WebConnections::Opened(const void* connection, int fd) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_[connection] = Entry{fd, Clock::now() + requestTimeout_};
  }
  changed_.notify_all();
}

void WebConnections::Closed(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.erase(connection);
}

void WebConnections::Answering(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = connections_.find(connection);
  if (it != connections_.end()) it->second.deadline.reset();
}

void WebConnections::Answered(const void* connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = connections_.find(connection);
    if (it != connections_.end()) it->second.deadline = Clock::now() + requestTimeout_;
  }
  changed_.notify_all();
}

bool WebConnections::TakeStreamPlace(unsigned limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (streams_ >= limit) return false;
  ++streams_;
  return true;
}

void WebConnections::FreeStreamPlace() {
  std::lock_guard<std::mutex> lock(mutex_);
  --streams_;
}

unsigned WebConnections::Streams() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streams_;
}

void WebConnections::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    for (auto& [connection, entry] : connections_) {
      if (!entry.deadline) continue;
      if (*entry.deadline <= now) {
        // The server's thread for it is waiting to read; the socket stays open (and its number
        // taken) until Closed, so this reaches the right peer. Shut down, the read ends and the
        // server closes the connection itself.
        send(entry.fd, kTimedOut.data(), kTimedOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        shutdown(entry.fd, SHUT_RDWR);
        entry.deadline.reset();
      } else if (!next || *entry.deadline < *next) {
        next = entry.deadline;
      }
    }
    if (next) {
      changed_.wait_until(lock, *next);
    } else {
      changed_.wait(lock);
    }
  }
}
