// A loopback TCP listener whose connections are each served by a protocol object, on the
// emulator's io_context.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/lcd-emulator/platform/ConnectionLimits.h"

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
  // False while the protocol takes no bytes: the server leaves them unread in the socket until
  // StreamServer::Resume.
  virtual bool WantsInput() const { return true; }
  // Whole requests taken so far, and whether bytes of an unfinished one are held: the server
  // times the wait for each request from these.
  virtual uint64_t RequestsCompleted() const = 0;
  virtual bool HoldsPartialRequest() const = 0;
  // The last words to a peer the server is about to let go, in the protocol's own terms.
  virtual void Refuse(Refusal why, const ConnectionLimits& limits, std::vector<uint8_t>& out) = 0;
};

// Used on the io_context's thread alone.
class StreamServer {
 public:
  // Replies that a peer leaves unread beyond this end its connection.
  static constexpr size_t kMaxUnsent = 256 * 1024;
  // drop ends the connection, from any thread; harmless once it has ended.
  using Factory = std::function<std::unique_ptr<StreamProtocol>(std::function<void()> drop)>;

  // When full, a new connection takes the place of the oldest one still without a whole request;
  // with none such, the new one is refused.
  StreamServer(boost::asio::io_context& io, Factory factory, ConnectionLimits limits);
  // Ends every connection; their protocols go with it.
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port); false with a message when it cannot.
  bool Listen(uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }
  // Frees the port at once; the connections are served on until the server goes.
  void StopListening();
  // Reads again from the connections whose protocol took no input and now does.
  void Resume();

 private:
  struct Link;
  using Clock = std::chrono::steady_clock;

  void Accept();
  void Take(boost::asio::ip::tcp::socket socket);
  // Makes room for one more link; false when every link has had a whole request.
  bool MakeRoom();
  void Read(const std::shared_ptr<Link>& link);
  void OnRead(const std::shared_ptr<Link>& link, const uint8_t* data, size_t size);
  // Arms or cancels the link's timer as its protocol now waits for a request or not.
  // afresh: the wait starts again (a new link, or one read again after a pause).
  void Time(const std::shared_ptr<Link>& link, bool afresh);
  // Sends what it can without blocking and waits for the peer to take the rest; false when the
  // link failed.
  bool Flush(const std::shared_ptr<Link>& link);
  // Offers the protocol's refusal once and closes.
  void Refuse(const std::shared_ptr<Link>& link, Refusal why);
  // Offers what is unsent once, without waiting, and ends the link gently.
  void Finish(const std::shared_ptr<Link>& link);
  // Ends the link and lets its peer read what was sent before the socket closes.
  void EndGently(std::shared_ptr<Link> link);
  // Reads and drops what the peer sends until it closes; the handler holds the link alone, so
  // that it may outlive the server.
  static void Drain(const std::shared_ptr<Link>& link);
  // Ends the link (its protocol first) and, unless asked not to, closes its socket.
  void Close(std::shared_ptr<Link> link, bool socketToo = true);

  boost::asio::io_context& io_;
  Factory factory_;
  ConnectionLimits limits_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer pause_;
  // False once the server is gone, for an accept that completed before its end.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  uint16_t port_ = 0;
  uint64_t nextLink_ = 0;
  std::map<uint64_t, std::shared_ptr<Link>> links_;  // by accept order
};
