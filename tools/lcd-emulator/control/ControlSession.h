// One connection to the control interface: lines in, answers out.
#pragma once

#include <string>

#include "tools/lcd-emulator/ControlCommands.h"
#include "tools/lcd-emulator/StreamServer.h"

class ControlSession : public StreamProtocol {
 public:
  static constexpr size_t kMaxLine = 1024;

  explicit ControlSession(ControlCommands& commands) : commands_(commands) {}

  // A line longer than kMaxLine is answered with an error and ends the connection.
  bool Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) override;
  uint64_t RequestsCompleted() const override { return lines_; }
  bool HoldsPartialRequest() const override { return !line_.empty(); }
  // An error line naming the limit.
  void Refuse(Refusal why, const ConnectionLimits& limits, std::vector<uint8_t>& out) override;

 private:
  ControlCommands& commands_;
  std::string line_;
  uint64_t lines_ = 0;
};
