// The emulator in a browser: an HTTP server with the live LCD page and its actions, on loopback
// and, when asked, on the machine's network addresses for a paired phone.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/web/WebPlaces.h"
#include "tools/lcd-emulator/web/WebRoutes.h"

namespace boost::asio {
class io_context;
}

// The server runs on the emulator's io_context, on whose thread it is used and drives the core,
// from Start until Stop; it observes the core for that long.
class WebView : public EmulatorObserver {
 public:
  // Places for connections and live pages (event streams). Loopback's are its own; a network
  // address takes a few of the network's, so that a stranger cannot take the phone's. A peer
  // over its share is answered 503 and let go.
  static constexpr WebPlaces::Limits kLimits = {
      /*loopbackConnections=*/32,   /*networkConnections=*/48,
      /*connectionsPerAddress=*/12,
      /*loopbackStreams=*/16,       /*networkStreams=*/16,
      /*streamsPerAddress=*/8};
  // A request must come whole within this time of the connection's opening or of the last
  // answer on it; else 408 and the connection closes.
  static constexpr auto kRequestTimeout = std::chrono::seconds(5);

  // requestTimeout: kRequestTimeout, shorter in tests.
  WebView(boost::asio::io_context& io, EmulatorCore& core,
          std::chrono::steady_clock::duration requestTimeout = kRequestTimeout);
  // After Stop, and after the io_context has run what the ended connections left on it (its
  // poll or run), or while it runs nothing more.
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
  // Serves what Listen took.
  bool Start(std::string& error);
  // Frees the port at once; the connections are served on until Stop.
  void StopListening();
  // Frees the port and ends every connection, after which nothing of it drives the core and the
  // core is left unobserved. Harmless when stopped.
  void Stop();
  uint16_t Port() const { return port_; }
  // The page's address, "http://127.0.0.1:PORT/".
  std::string Address() const;

  // Live event streams now.
  unsigned EventStreams() const;

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  struct Server;

  boost::asio::io_context& io_;
  EmulatorCore& core_;
  std::chrono::steady_clock::duration requestTimeout_;
  uint16_t port_ = 0;
  std::optional<WebNetwork> network_;
  WebReels* reels_ = nullptr;
  std::unique_ptr<Server> server_;  // from Listen on
  bool started_ = false;
  EmulatorCore::ObserverToken observing_;
};
