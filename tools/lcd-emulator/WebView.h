// The emulator in a browser: an HTTP server on loopback with the live LCD page and its actions.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/EmulatorCore.h"
#include "tools/lcd-emulator/WebRoutes.h"

struct MHD_Daemon;

// The server runs on threads of its own (one a connection, kMaxConnections at most) and drives
// the core from there, from Start until Stop; it observes the core for that long.
class WebView : public EmulatorObserver {
 public:
  static constexpr unsigned kMaxConnections = 32;
  // An idle event stream sends a comment this often, so that a closed page is noticed.
  static constexpr auto kKeepAlive = std::chrono::seconds(15);

  explicit WebView(EmulatorCore& core);
  ~WebView() override;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Takes 127.0.0.1:port (0: any free port), so that Address is known before serving; false with
  // a message when it cannot.
  bool Listen(uint16_t port, std::string& error);
  // Serves what Listen took. Call it while no other thread drives the core.
  bool Start(std::string& error);
  // Ends every connection and the server, after which nothing of it drives the core and the
  // core is left unobserved. Harmless when stopped.
  void Stop();
  uint16_t Port() const { return port_; }
  // The page's address, "http://127.0.0.1:PORT/".
  std::string Address() const;

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  struct Callbacks;
  class EventStream;
  enum class Wait { kChanged, kQuiet, kStopping };

  // Blocks until something changed after `seen` (then updates it), kKeepAlive passed or Stop.
  Wait WaitForChange(uint64_t& seen);

  EmulatorCore& core_;
  uint16_t port_ = 0;
  SocketHandle listener_ = kInvalidSocket;  // until the server takes it over
  std::unique_ptr<WebRoutes> routes_;
  MHD_Daemon* daemon_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t changes_ = 1;
  bool stopping_ = false;
};
