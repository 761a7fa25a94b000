// One applet's connection as the service sees it: requests in, replies out, through the core.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "lcdsvc/WireReader.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/platform/StreamServer.h"

// Twice the applets the core takes, so that connections still without their first request always
// have room beside the connected applets (and, when full, the oldest of them gives way).
inline constexpr ConnectionLimits kServiceLimits{2 * EmulatorCore::kMaxApplets,
                                                 std::chrono::seconds(5)};

// Knows nothing of sockets, so that tests and the fuzzer feed it bytes directly.
class ServiceSession : public StreamProtocol {
 public:
  // drop is handed to the core as the way to end this connection from the service's side.
  ServiceSession(EmulatorCore& core, std::function<void()> drop);
  ~ServiceSession() override;
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;

  // Takes bytes from the peer and appends the replies to out. False when the connection must
  // end: a malformed message, a request out of turn or a refused connect.
  bool Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) override;
  bool WantsInput() const override { return !core_.IsStalled(); }
  uint64_t RequestsCompleted() const override { return requests_; }
  bool HoldsPartialRequest() const override { return reader_.Pending() > 0; }
  // A ConnectReply with id 0, which no request has: status 4 (kTooMany) or 1460 (kTooSlow).
  void Refuse(Refusal why, const ConnectionLimits& limits, std::vector<uint8_t>& out) override;

 private:
  bool Handle(const WireMessage& request, WireMessage& reply);

  EmulatorCore& core_;
  std::function<void()> drop_;
  WireReader reader_{WireDirection::kRequests};
  int32_t applet_ = -1;
  uint64_t requests_ = 0;
};
