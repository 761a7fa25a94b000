// The emulator's one thread: a poll over every socket it serves, and a regular tick.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>

#include "lcdsvc/SocketApi.h"

class EventLoop {
 public:
  static constexpr int kTickMs = 20;
  using Handler = std::function<void(short revents)>;
  using Tick = std::function<void(std::chrono::steady_clock::time_point now)>;

  // Calls onReady when the socket has one of events (or an error); watching it again replaces
  // the earlier watch. Handlers may watch and unwatch sockets, also their own.
  void Watch(SocketHandle socket, short events, Handler onReady);
  void Unwatch(SocketHandle socket);
  // Called at least every kTickMs.
  void AddTick(Tick tick) { ticks_.push_back(std::move(tick)); }
  // From any thread; the loop ends within kTickMs.
  void Stop() { stopped_ = true; }
  bool IsStopped() const { return stopped_; }
  // Until Stop.
  void Run();

 private:
  struct Watched {
    short events;
    Handler onReady;
  };
  std::map<SocketHandle, Watched> watched_;
  std::vector<Tick> ticks_;
  std::atomic<bool> stopped_{false};
};
