// Accepting, reading and writing without ever blocking the emulator's loop.
#include "tools/lcd-emulator/platform/StreamServer.h"

#include "tools/lcd-emulator/platform/ListenSocket.h"

StreamServer::StreamServer(EventLoop& loop, Factory factory, ConnectionLimits limits)
    : loop_(loop), factory_(std::move(factory)), limits_(limits) {}

StreamServer::~StreamServer() {
  *self_ = nullptr;
  while (!links_.empty()) Close(links_.begin()->first);
  if (listener_ != kInvalidSocket) {
    loop_.Unwatch(listener_);
    CloseSocket(listener_);
  }
}

bool StreamServer::Listen(uint16_t port, std::string& error) {
  listener_ =
      ListenOn(INADDR_LOOPBACK, port, static_cast<int>(limits_.maxConnections), port_, error);
  if (listener_ == kInvalidSocket) return false;
  loop_.Watch(listener_, POLLIN, [this](short) { Accept(); });
  loop_.AddTick([self = self_](Clock::time_point now) {
    if (*self) (*self)->OnTick(now);
  });
  return true;
}

void StreamServer::Accept() {
  // Every connection waiting, so that a burst of them never fills the listen queue, where a
  // newcomer would wait for its connect to be tried again; a bounded number, so that a flood of
  // them cannot keep the loop from the others.
  for (size_t i = 0; i < limits_.maxConnections; ++i) {
    const SocketHandle socket = accept(listener_, nullptr, nullptr);
    if (socket == kInvalidSocket) return;
    if (SetNonBlocking(socket) != 0) {
      CloseSocket(socket);
      continue;
    }
    DisableSendDelay(socket);
    const bool room = MakeRoom();
    Link& link = links_[socket];
    link.protocol = factory_([socket] { ShutdownSocket(socket); });
    link.accepted = Clock::now();
    link.waitingSince = link.accepted;
    if (room) {
      Rewatch(socket, link);
    } else {
      Refuse(socket, Refusal::kTooMany);
    }
  }
}

bool StreamServer::MakeRoom() {
  if (links_.size() < limits_.maxConnections) return true;
  auto oldest = links_.end();
  for (auto it = links_.begin(); it != links_.end(); ++it) {
    if (it->second.protocol->RequestsCompleted() > 0) continue;
    if (oldest == links_.end() || it->second.accepted < oldest->second.accepted) oldest = it;
  }
  if (oldest == links_.end()) return false;
  Refuse(oldest->first, Refusal::kTooMany);
  return true;
}

void StreamServer::Serve(SocketHandle socket, short revents) {
  auto it = links_.find(socket);
  if (it == links_.end()) return;
  Link& link = it->second;
  bool open = true;
  // A link that hung up is read even while its protocol takes nothing, so that it is let go.
  if (((revents & POLLIN) && link.protocol->WantsInput()) || (revents & (POLLHUP | POLLERR))) {
    uint8_t chunk[8192];
    const int n = ReceiveBytes(socket, chunk, sizeof chunk);
    if (n > 0) {
      open = link.protocol->Receive(chunk, static_cast<size_t>(n), link.unsent);
      Track(link, Clock::now());
    } else if (n == 0 || LastSocketError() != kWouldBlock) {
      open = false;
    }
  }
  // What is left when a link ends is offered once, not waited for; a peer that leaves too much
  // unread is let go.
  if (!Flush(socket, link) || !open || link.unsent.size() > kMaxUnsent) return Close(socket);
  Rewatch(socket, link);
}

bool StreamServer::Flush(SocketHandle socket, Link& link) {
  while (!link.unsent.empty()) {
    const int n = SendBytes(socket, link.unsent.data(), static_cast<int>(link.unsent.size()));
    if (n < 0) return LastSocketError() == kWouldBlock;
    link.unsent.erase(link.unsent.begin(), link.unsent.begin() + n);
  }
  return true;
}

void StreamServer::Rewatch(SocketHandle socket, Link& link) {
  link.reading = link.protocol->WantsInput();
  short events = link.reading ? POLLIN : 0;
  if (!link.unsent.empty()) events |= POLLOUT;
  loop_.Watch(socket, events, [this, socket](short revents) { Serve(socket, revents); });
}

void StreamServer::Track(Link& link, Clock::time_point now) {
  const uint64_t completed = link.protocol->RequestsCompleted();
  const bool partial = link.protocol->HoldsPartialRequest();
  if (completed != link.completed) {
    link.completed = completed;
    link.waitingSince.reset();
  }
  if (partial && !link.waitingSince) link.waitingSince = now;
}

void StreamServer::OnTick(Clock::time_point now) {
  std::vector<SocketHandle> late;
  for (auto& [socket, link] : links_) {
    if (!link.protocol->WantsInput()) {
      // Nothing is read meanwhile, so the peer's time does not run.
      if (link.waitingSince) link.waitingSince = now;
      continue;
    }
    if (!link.reading) Rewatch(socket, link);
    if (link.waitingSince && now - *link.waitingSince >= limits_.requestTimeLimit) {
      late.push_back(socket);
    }
  }
  for (SocketHandle socket : late) Refuse(socket, Refusal::kTooSlow);
}

void StreamServer::Refuse(SocketHandle socket, Refusal why) {
  Link& link = links_.at(socket);
  // Unread bytes would turn the close into a reset, which can discard the refusal on its way;
  // a few reads take what a well-behaved peer has sent.
  uint8_t chunk[8192];
  for (int i = 0; i < 4 && ReceiveBytes(socket, chunk, sizeof chunk) > 0; ++i) {
  }
  link.protocol->Refuse(why, limits_, link.unsent);
  Flush(socket, link);
  Close(socket);
}

void StreamServer::Close(SocketHandle socket) {
  loop_.Unwatch(socket);
  // The protocol goes first: once it is gone nothing can shut this socket down any more, so the
  // number is not closed under a drop still on its way.
  links_.erase(socket);
  CloseSocket(socket);
}
