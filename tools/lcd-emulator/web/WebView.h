// The emulator in a browser: an HTTP server on loopback with the live LCD page and its actions.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/web/WebConnections.h"
#include "tools/lcd-emulator/web/WebRoutes.h"

struct MHD_Daemon;

// The server runs on threads of its own (one a connection) and drives the core from there, from
// Start until Stop; it observes the core for that long.
class WebView : public EmulatorObserver {
 public:
  // Connections at once; more wait unanswered in the listening socket's queue until one ends.
  static constexpr unsigned kMaxConnections = 48;
  // Of those, the live pages' event streams; more are refused with 503, so that open pages
  // never take the places of the requests for pages, pictures and actions.
  static constexpr unsigned kMaxEventStreams = 16;
  // A request must come whole within this time of the connection's opening or of the last
  // answer on it; else 408 and the connection closes.
  static constexpr auto kRequestTimeout = std::chrono::seconds(5);
  // An answer that the peer does not read for this long ends the connection.
  static constexpr unsigned kStalledAnswerSeconds = 60;
  // An idle event stream sends a comment this often.
  static constexpr auto kKeepAlive = std::chrono::seconds(15);

  // requestTimeout: kRequestTimeout, shorter in tests.
  explicit WebView(EmulatorCore& core,
                   std::chrono::steady_clock::duration requestTimeout = kRequestTimeout);
  ~WebView() override;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Takes 127.0.0.1:port (0: any free port), or with network every address of the machine on
  // that port, so that Address is known before serving; false with a message when it cannot.
  bool Listen(uint16_t port, bool network, std::string& error);
  // Serves the network too, as described (after a Listen with network, before Start).
  void ServeNetwork(WebNetwork network) { network_ = std::move(network); }
  // Lets pages record reels (before Start).
  void ServeReels(WebReels* reels) { reels_ = reels; }
  // Serves what Listen took. Call it while no other thread drives the core.
  bool Start(std::string& error);
  // Ends every connection and the server, after which nothing of it drives the core and the
  // core is left unobserved. Harmless when stopped.
  void Stop();
  uint16_t Port() const { return port_; }
  // The page's address, "http://127.0.0.1:PORT/".
  std::string Address() const;

  // Live event streams now.
  unsigned EventStreams() const;

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  struct Callbacks;
  class EventStream;
  enum class Wait { kChanged, kQuiet, kStopping, kPeerGone };

  // Blocks until something changed after `seen` (then updates it), kKeepAlive passed, Stop, or
  // the peer on peerFd closed its end; wakeFd is the stream's own eventfd, written on a change.
  Wait WaitForChange(uint64_t& seen, int wakeFd, int peerFd);
  void Wake();  // with mutex_ held

  EmulatorCore& core_;
  std::chrono::steady_clock::duration requestTimeout_;
  std::unique_ptr<WebConnections> connections_;
  uint16_t port_ = 0;
  SocketHandle listener_ = kInvalidSocket;  // until the server takes it over
  std::unique_ptr<WebRoutes> routes_;
  std::optional<WebNetwork> network_;
  WebReels* reels_ = nullptr;
  MHD_Daemon* daemon_ = nullptr;
  mutable std::mutex mutex_;
  std::set<int> wakeFds_;  // one a live event stream
  uint64_t changes_ = 1;
  bool stopping_ = false;
};
