// Polling the emulator's sockets.
#include "tools/lcd-emulator/platform/EventLoop.h"

#include <thread>
#include <vector>

// Each round polls a fresh list of the watched sockets, hands the ready ones to their handlers,
// then runs the ticks, all on the thread that called Run.
void EventLoop::Watch(SocketHandle socket, short events, Handler onReady) {
  watched_[socket] = Watched{events, std::move(onReady)};
}

void EventLoop::Unwatch(SocketHandle socket) { watched_.erase(socket); }

void EventLoop::Run() {
  std::vector<pollfd> entries;
  while (!stopped_) {
    entries.clear();
    for (const auto& [socket, w] : watched_) entries.push_back(pollfd{socket, w.events, 0});
    // With no socket to wait on, the sleep paces the ticks instead.
    if (entries.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    } else {
      PollSockets(entries.data(), entries.size(), kTickMs);
    }
    for (const pollfd& entry : entries) {
      if (!entry.revents || stopped_) continue;
      // An earlier handler of this round may have let the socket go.
      auto it = watched_.find(entry.fd);
      if (it == watched_.end()) continue;
      // A copy, because a handler that unwatches or rewatches its own socket would otherwise
      // destroy itself while running.
      Handler handler = it->second.onReady;
      handler(entry.revents);
    }
    const auto now = std::chrono::steady_clock::now();
    for (const Tick& tick : ticks_) tick(now);
  }
}
