// One connection to the control interface: lines in, answers out.
#pragma once

#include <chrono>
#include <string>

#include "tools/lcd-emulator/control/ControlCommands.h"
#include "tools/lcd-emulator/control/ControlToken.h"
#include "tools/lcd-emulator/platform/StreamServer.h"

// Longer than the service's, since a person may type commands at the port by hand.
inline constexpr ConnectionLimits kControlLimits{8, std::chrono::seconds(10)};

class ControlSession : public StreamProtocol {
 public:
  static constexpr size_t kMaxLine = 1024;

  ControlSession(ControlCommands& commands, const ControlToken& token)
      : commands_(commands), token_(token) {}

  // The first line must be the token ("token TOKEN"), answered "ok"; any other first line is
  // answered with an error and ends the connection, no command carried out. A line longer than
  // kMaxLine is answered with an error and ends the connection.
  bool Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) override;
  uint64_t RequestsCompleted() const override { return lines_; }
  bool HoldsPartialRequest() const override { return !line_.empty(); }
  // An error line naming the limit.
  void Refuse(Refusal why, const ConnectionLimits& limits, std::vector<uint8_t>& out) override;

 private:
  ControlCommands& commands_;
  const ControlToken& token_;
  bool admitted_ = false;
  std::string line_;
  uint64_t lines_ = 0;
};
