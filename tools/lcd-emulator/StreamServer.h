// A loopback TCP listener whose connections are each served by a protocol object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/EventLoop.h"

class StreamProtocol {
 public:
  virtual ~StreamProtocol() = default;
  // Bytes from the peer; what to send back goes to out. False ends the connection once out has
  // been offered to the peer.
  virtual bool Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) = 0;
  // False while the protocol takes no bytes: the server leaves them unread in the socket.
  virtual bool WantsInput() const { return true; }
};

class StreamServer {
 public:
  // Replies that a peer leaves unread beyond this end its connection.
  static constexpr size_t kMaxUnsent = 256 * 1024;
  // drop shuts the connection down from any thread; the loop then lets it go.
  using Factory = std::function<std::unique_ptr<StreamProtocol>(std::function<void()> drop)>;

  StreamServer(EventLoop& loop, Factory factory, size_t maxConnections);
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port); false with a message when it cannot.
  bool Listen(uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }

 private:
  struct Link {
    std::unique_ptr<StreamProtocol> protocol;
    std::vector<uint8_t> unsent;
    bool reading = true;  // watched for input
  };

  void Accept();
  void Serve(SocketHandle socket, short revents);
  // Sends what it can without blocking; false when the link failed.
  bool Flush(SocketHandle socket, Link& link);
  void Rewatch(SocketHandle socket, Link& link);
  // Watches for input again every link whose protocol wants it again.
  void RewatchIdleLinks();
  void Close(SocketHandle socket);

  EventLoop& loop_;
  Factory factory_;
  size_t maxConnections_;
  SocketHandle listener_ = kInvalidSocket;
  uint16_t port_ = 0;
  std::map<SocketHandle, Link> links_;
  // The loop keeps its ticks for good; the tick finds the server through this, null once the
  // server is gone.
  std::shared_ptr<StreamServer*> self_ = std::make_shared<StreamServer*>(this);
};
