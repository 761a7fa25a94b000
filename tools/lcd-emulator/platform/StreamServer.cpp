// Accepting, reading and writing on the io_context, the listener's limits, and each connection's
// time for a whole request.
#include "tools/lcd-emulator/platform/StreamServer.h"

#include <boost/asio/post.hpp>

#include "tools/lcd-emulator/platform/Acceptor.h"

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;

namespace {

// After a failed accept (no descriptors left, say) the server waits this long before the next,
// rather than trying again at once for as long as the cause lasts.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// How long a link that has said its last words reads on, so that the peer can read them.
constexpr auto kLinger = std::chrono::seconds(1);

}  // namespace

struct StreamServer::Link {
  Link(asio::ip::tcp::socket s, asio::io_context& io) : socket(std::move(s)), timer(io) {}
  asio::ip::tcp::socket socket;
  asio::steady_timer timer;
  uint64_t number = 0;
  // After the socket, so that it goes first.
  std::unique_ptr<StreamProtocol> protocol;
  // Replies from offset on are unsent; what is before was sent.
  std::vector<uint8_t> unsent;
  size_t offset = 0;
  std::array<uint8_t, 8192> chunk;
  std::vector<uint8_t> held;  // read while the protocol took nothing
  bool reading = false;       // a read is on its way
  bool writing = false;       // waiting for the peer to take more
  bool ending = false;        // closes once its replies are offered
  bool closed = false;
  uint64_t completed = 0;  // the protocol's count when last looked at
  bool waiting = true;     // a request is awaited whole: the timer runs while input is read
  uint64_t deadline = 0;   // the timer's arming, so that one that fired late is ignored
};

StreamServer::StreamServer(asio::io_context& io, Factory factory, ConnectionLimits limits)
    : io_(io), factory_(std::move(factory)), limits_(limits), acceptor_(io), pause_(io) {}

StreamServer::~StreamServer() {
  *alive_ = false;
  StopListening();
  while (!links_.empty()) Close(links_.begin()->second);
}

bool StreamServer::Listen(uint16_t port, std::string& error) {
  if (!OpenAcceptor(acceptor_, asio::ip::address_v4::loopback(), port,
                    static_cast<int>(limits_.maxConnections), error)) {
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  Accept();
  return true;
}

void StreamServer::StopListening() {
  ErrorCode ignored;
  acceptor_.close(ignored);
  pause_.cancel();
}

void StreamServer::Resume() {
  // A copy: a link may end while it reads again.
  for (const auto& [number, link] : std::map<uint64_t, std::shared_ptr<Link>>(links_)) {
    if (link->closed || link->reading || link->ending || !link->protocol->WantsInput()) continue;
    Time(link, true);
    if (link->held.empty()) {
      Read(link);
    } else {
      const std::vector<uint8_t> held = std::move(link->held);
      link->held.clear();
      OnRead(link, held.data(), held.size());
    }
  }
}

void StreamServer::Accept() {
  acceptor_.async_accept(
      [this, alive = alive_](const ErrorCode& error, asio::ip::tcp::socket socket) {
        if (!*alive || error == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (error) {
          pause_.expires_after(kAcceptPause);
          pause_.async_wait([this, alive](const ErrorCode& e) {
            if (*alive && !e) Accept();
          });
          return;
        }
        Take(std::move(socket));
        Accept();
      });
}

void StreamServer::Take(asio::ip::tcp::socket socket) {
  ErrorCode failed;
  socket.non_blocking(true, failed);
  if (failed) return;
  socket.set_option(asio::ip::tcp::no_delay(true), failed);
  const bool room = MakeRoom();
  auto link = std::make_shared<Link>(std::move(socket), io_);
  link->number = nextLink_++;
  link->protocol = factory_([&io = io_, weak = std::weak_ptr<Link>(link)] {
    // The read on its way sees the end and closes the link.
    asio::post(io, [weak] {
      ErrorCode ignored;
      if (const auto l = weak.lock()) l->socket.shutdown(asio::socket_base::shutdown_both, ignored);
    });
  });
  links_[link->number] = link;
  if (!room) return Refuse(link, Refusal::kTooMany);
  Time(link, true);
  if (link->protocol->WantsInput()) Read(link);
}

bool StreamServer::MakeRoom() {
  if (links_.size() < limits_.maxConnections) return true;
  // The map is in accept order: the first without a whole request is the oldest.
  for (const auto& [number, link] : links_) {
    if (link->protocol->RequestsCompleted() > 0) continue;
    Refuse(std::shared_ptr<Link>(link), Refusal::kTooMany);
    return true;
  }
  return false;
}

void StreamServer::Read(const std::shared_ptr<Link>& link) {
  link->reading = true;
  link->socket.async_read_some(
      asio::buffer(link->chunk), [this, link](const ErrorCode& error, size_t size) {
        link->reading = false;
        if (link->closed) return;
        if (error) return Close(link);
        // Bytes read just as the protocol stopped taking any wait
        // for Resume.
        if (!link->protocol->WantsInput()) {
          link->held.assign(link->chunk.begin(), link->chunk.begin() + size);
          return;
        }
        OnRead(link, link->chunk.data(), size);
      });
}

void StreamServer::OnRead(const std::shared_ptr<Link>& link, const uint8_t* data, size_t size) {
  const bool open = link->protocol->Receive(data, size, link->unsent);
  // What is left when a link ends is offered once, not waited for; a peer that leaves too much
  // unread is let go.
  if (!open) return Finish(link);
  if (!Flush(link) || link->unsent.size() - link->offset > kMaxUnsent) return Close(link);
  Time(link, false);
  if (link->protocol->WantsInput()) Read(link);
}

void StreamServer::Time(const std::shared_ptr<Link>& link, bool afresh) {
  const uint64_t completed = link->protocol->RequestsCompleted();
  bool arm = afresh && link->waiting;
  if (completed != link->completed) {
    link->completed = completed;
    link->waiting = false;
  }
  if (link->protocol->HoldsPartialRequest() && !link->waiting) {
    link->waiting = true;
    arm = true;
  }
  if (!link->waiting) {
    ++link->deadline;
    link->timer.cancel();
    return;
  }
  if (!arm) return;
  const uint64_t deadline = ++link->deadline;
  link->timer.expires_after(limits_.requestTimeLimit);
  link->timer.async_wait([this, link, deadline](const ErrorCode& error) {
    if (error || link->closed || deadline != link->deadline) return;
    // Nothing is read while the protocol takes nothing, so the peer's time does not run: Resume
    // gives it its whole time again.
    if (!link->protocol->WantsInput()) return;
    Refuse(link, Refusal::kTooSlow);
  });
}

bool StreamServer::Flush(const std::shared_ptr<Link>& link) {
  if (link->writing) return true;
  while (link->offset < link->unsent.size()) {
    ErrorCode error;
    const size_t n = link->socket.write_some(
        asio::buffer(link->unsent.data() + link->offset, link->unsent.size() - link->offset),
        error);
    if (error == asio::error::would_block || error == asio::error::try_again) {
      link->writing = true;
      link->socket.async_wait(asio::socket_base::wait_write, [this, link](const ErrorCode& e) {
        link->writing = false;
        if (link->closed) return;
        if (e || !Flush(link)) return Close(link);
        if (link->ending && link->offset == link->unsent.size()) EndGently(link);
      });
      return true;
    }
    if (error) return false;
    link->offset += n;
  }
  link->unsent.clear();
  link->offset = 0;
  return true;
}

void StreamServer::Refuse(const std::shared_ptr<Link>& link, Refusal why) {
  // Unread bytes would turn the close into a reset, which can discard the refusal on its way;
  // a few reads take what a well-behaved peer has sent.
  for (int i = 0; i < 4; ++i) {
    ErrorCode error;
    link->socket.read_some(asio::buffer(link->chunk), error);
    if (error) break;
  }
  link->protocol->Refuse(why, limits_, link->unsent);
  Finish(link);
}

void StreamServer::Finish(const std::shared_ptr<Link>& link) {
  link->ending = true;
  if (link->writing) {
    // The peer takes what is on its way within the time it has for a request, or is let go.
    const uint64_t deadline = ++link->deadline;
    link->timer.expires_after(limits_.requestTimeLimit);
    link->timer.async_wait([this, link, deadline](const ErrorCode& error) {
      if (!error && !link->closed && deadline == link->deadline) Close(link);
    });
    return;
  }
  if (link->offset < link->unsent.size()) {
    ErrorCode ignored;
    link->socket.write_some(
        asio::buffer(link->unsent.data() + link->offset, link->unsent.size() - link->offset),
        ignored);
  }
  EndGently(link);
}

void StreamServer::EndGently(std::shared_ptr<Link> link) {
  if (link->closed) return;
  Close(link, false);
  // A close with bytes of the peer's unread sends a reset, which can discard the last words
  // before the peer reads them: the sending side ends instead, and what the peer still sends is
  // read and dropped until it closes too, or for a second at most.
  ErrorCode ignored;
  link->socket.shutdown(asio::socket_base::shutdown_send, ignored);
  link->timer.expires_after(kLinger);
  link->timer.async_wait([link](const ErrorCode&) {
    ErrorCode ignored;
    link->socket.close(ignored);
  });
  Drain(link);
}

void StreamServer::Drain(const std::shared_ptr<Link>& link) {
  link->socket.async_read_some(asio::buffer(link->chunk), [link](const ErrorCode& error, size_t) {
    if (!error) return Drain(link);
    link->timer.cancel();
  });
}

void StreamServer::Close(std::shared_ptr<Link> link, bool socketToo) {
  // By value: the caller's may be the one in links_.
  if (link->closed) return;
  link->closed = true;
  links_.erase(link->number);
  link->timer.cancel();
  // The protocol goes first: its end (an applet's disconnect) comes before the socket's.
  link->protocol.reset();
  if (!socketToo) return;
  ErrorCode ignored;
  link->socket.close(ignored);
}
