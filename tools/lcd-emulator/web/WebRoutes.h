// What the web view answers to a request: the page, the LCD as PNG, the live events, the actions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/web/PairingCode.h"
#include "tools/lcd-emulator/web/PairingThrottle.h"
#include "tools/lcd-emulator/web/QrCode.h"
#include "tools/lcd-emulator/web/WebReels.h"

struct WebRequest {
  std::string method;
  std::string path;                              // without the query
  std::map<std::string, std::string> arguments;  // from the query
  std::string host;                              // the Host header, empty when there is none
  std::string origin;                            // the Origin header, empty when there is none
  std::string peer;                              // the client's address, e.g. "192.0.2.2"
  bool fromLoopback = true;                      // the client is this machine
  std::string pairingCookie;                     // its token, empty when there is none
};

// What the web view serves on the local network besides loopback.
struct WebNetwork {
  std::vector<std::string> addresses;  // this machine's addresses served, e.g. "192.0.2.1"
  std::string pairingAddress;          // the address to open on a phone, with the code
  PairingCode* code = nullptr;         // makes the tokens of the browsers that pair
  QrCode qr;                           // of pairingAddress
  bool viewOnly = false;
};

struct WebResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool eventStream = false;  // the live events follow in place of a body
  bool closeAfter = false;   // the server ends the connection once this is sent
};

// Knows nothing of sockets, so that tests ask it directly. Thread-safe.
class WebRoutes {
 public:
  static constexpr int kMaxPngScale = 8;

  // The cookie that a paired browser sends, its token; its name holds the port, so that two
  // emulators on one machine keep theirs apart.
  static std::string PairingCookieName(uint16_t port);

  // port: where the server listens, the only one that the Host header may name.
  WebRoutes(EmulatorCore& core, uint16_t port);
  // Also serves the network as described, to clients that present the code. Call it before
  // the first request.
  void ServeNetwork(WebNetwork network);
  // Also lets pages record reels (POST /reels, POST /reels/TOKEN/stop). Call it before the
  // first request.
  void ServeReels(WebReels* reels) { reels_ = reels; }

  WebResponse Handle(const WebRequest& request);
  // A plain-text refusal with the headers that every answer carries.
  static WebResponse Refusal(int status, const std::string& message);

 private:
  bool IsOwnAuthority(const std::string& authority) const;
  // For a client on the network: nothing when it may go on, else the refusal or the pairing
  // redirect.
  std::optional<WebResponse> CheckPairing(const WebRequest& request);
  WebResponse Pairing() const;
  WebResponse Png(const WebRequest& request) const;
  WebResponse Button(int button, bool down);
  WebResponse StartReel();
  WebResponse StopReel(const std::string& token);

  EmulatorCore& core_;
  uint16_t port_;
  std::optional<WebNetwork> network_;
  PairingThrottle throttle_;
  WebReels* reels_ = nullptr;
};
