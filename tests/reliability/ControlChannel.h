// One lasting connection to the emulator's control interface, for polling it many times a second.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lcdsvc/SocketApi.h"

// One applet as the emulator's "applets" command describes it.
struct AppletCount {
  int32_t id = -1;
  uint64_t frames = 0;    // images received, whatever they were answered
  uint64_t faults = 0;    // calls answered with an injected status
  uint64_t connects = 0;  // connections under its name since the emulator started
};

class ControlChannel {
 public:
  // tokenFile: the emulator's --control-token-file, whose token each new connection sends first.
  ControlChannel(uint16_t port, std::string tokenFile)
      : port_(port), tokenFile_(std::move(tokenFile)) {}
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // The answer up to its "ok" or "error" line; "" when the emulator is not there. A restarted
  // emulator is reached again on a new connection.
  std::string Command(const std::string& line);
  // The connected applets of that display name, in connect order.
  std::vector<AppletCount> Applets(const std::string& name);
  // The frames of every applet of that name together.
  uint64_t Frames(const std::string& name);

 private:
  std::string Exchange(const std::string& line);
  // One line over the open connection and its whole answer; "" after closing it on a failure.
  std::string Send(const std::string& line);
  bool Connect();
  void Close();

  uint16_t port_;
  std::string tokenFile_;
  SocketHandle socket_ = kInvalidSocket;
};
