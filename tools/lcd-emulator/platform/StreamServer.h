// A loopback TCP listener whose connections are each served by a protocol object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/platform/ConnectionLimits.h"
#include "tools/lcd-emulator/platform/EventLoop.h"

// Why the server ends a connection of its own accord.
enum class Refusal {
  kTooMany,  // the listener is full: let go to make room, or not taken
  kTooSlow   // no whole request within ConnectionLimits::requestTimeLimit
};

class StreamProtocol {
 public:
  virtual ~StreamProtocol() = default;
  // Bytes from the peer; what to send back goes to out. False ends the connection once out has
  // been offered to the peer.
  virtual bool Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) = 0;
  // False while the protocol takes no bytes: the server leaves them unread in the socket.
  virtual bool WantsInput() const { return true; }
  // Whole requests taken so far, and whether bytes of an unfinished one are held: the server
  // times the wait for each request from these.
  virtual uint64_t RequestsCompleted() const = 0;
  virtual bool HoldsPartialRequest() const = 0;
  // The last words to a peer the server is about to let go, in the protocol's own terms.
  virtual void Refuse(Refusal why, const ConnectionLimits& limits, std::vector<uint8_t>& out) = 0;
};

class StreamServer {
 public:
  // Replies that a peer leaves unread beyond this end its connection.
  static constexpr size_t kMaxUnsent = 256 * 1024;
  // drop shuts the connection down from any thread; the loop then lets it go.
  using Factory = std::function<std::unique_ptr<StreamProtocol>(std::function<void()> drop)>;

  // When full, a new connection takes the place of the oldest one still without a whole request;
  // with none such, the new one is refused.
  StreamServer(EventLoop& loop, Factory factory, ConnectionLimits limits);
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port); false with a message when it cannot.
  bool Listen(uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Link {
    std::unique_ptr<StreamProtocol> protocol;
    std::vector<uint8_t> unsent;
    bool reading = true;  // watched for input
    Clock::time_point accepted;
    uint64_t completed = 0;                         // the protocol's count when last looked at
    std::optional<Clock::time_point> waitingSince;  // a request is awaited whole since then
  };

  void Accept();
  // Makes room for one more link; false when every link has had a whole request.
  bool MakeRoom();
  // Notes a request completed or begun after the protocol took bytes.
  void Track(Link& link, Clock::time_point now);
  void OnTick(Clock::time_point now);
  // Offers the protocol's refusal once and closes.
  void Refuse(SocketHandle socket, Refusal why);
  void Serve(SocketHandle socket, short revents);
  // Sends what it can without blocking; false when the link failed.
  bool Flush(SocketHandle socket, Link& link);
  void Rewatch(SocketHandle socket, Link& link);
  void Close(SocketHandle socket);

  EventLoop& loop_;
  Factory factory_;
  ConnectionLimits limits_;
  SocketHandle listener_ = kInvalidSocket;
  uint16_t port_ = 0;
  std::map<SocketHandle, Link> links_;
  // The loop keeps its ticks for good; the tick finds the server through this, null once the
  // server is gone.
  std::shared_ptr<StreamServer*> self_ = std::make_shared<StreamServer*>(this);
};
