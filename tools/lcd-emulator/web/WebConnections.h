// The web view's connections: the time limit on reading a request, and the count of live pages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// The HTTP server tells it when a connection opens, when a request's answer begins and ends and
// when the connection closes; a connection that has not brought a whole request within
// kRequestTimeout of opening, or of its last answer, is told so (408) and closed by a thread of
// its own. Thread-safe.
class WebConnections {
 public:
  using Clock = std::chrono::steady_clock;

  // The time limit itself; tests give a shorter one.
  explicit WebConnections(Clock::duration requestTimeout);
  ~WebConnections();
  WebConnections(const WebConnections&) = delete;
  WebConnections& operator=(const WebConnections&) = delete;

  void Opened(const void* connection, int fd);
  void Closed(const void* connection);
  // The request is whole and being answered: no limit until Answered.
  void Answering(const void* connection);
  // The answer is out: the next request must come within the limit.
  void Answered(const void* connection);

  // Takes one of `limit` places for an event stream; false when they are all taken.
  bool TakeStreamPlace(unsigned limit);
  void FreeStreamPlace();
  unsigned Streams() const;

 private:
  void Watch();

  const Clock::duration requestTimeout_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  struct Entry {
    int fd;
    std::optional<Clock::time_point> deadline;
  };
  std::map<const void*, Entry> connections_;
  unsigned streams_ = 0;
  bool stopping_ = false;
  std::thread watcher_;
};
