// What the web view answers to a request: the page, the LCD as PNG, the live events, the actions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lcd-emulator/EmulatorCore.h"

struct WebRequest {
  std::string method;
  std::string path;                              // without the query
  std::map<std::string, std::string> arguments;  // from the query
  std::string host;                              // the Host header, empty when there is none
  std::string origin;                            // the Origin header, empty when there is none
};

struct WebResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool eventStream = false;  // the live events follow in place of a body
};

// Knows nothing of sockets, so that tests ask it directly. Thread-safe.
class WebRoutes {
 public:
  static constexpr int kMaxPngScale = 8;

  // port: where the server listens, the only one that the Host header may name.
  WebRoutes(EmulatorCore& core, uint16_t port);

  WebResponse Handle(const WebRequest& request);
  // A plain-text refusal with the headers that every answer carries.
  static WebResponse Refusal(int status, const std::string& message);

 private:
  bool IsOwnAuthority(const std::string& authority) const;
  WebResponse Png(const WebRequest& request) const;
  WebResponse Button(int button, bool down);

  EmulatorCore& core_;
  uint16_t port_;
  std::mutex mutex_;
  std::array<std::optional<EmulatorCore::Clock::time_point>, 4> pressedAt_;
};
