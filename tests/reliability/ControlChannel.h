// One lasting connection to the emulator's control interface, for polling it many times a second.
#pragma once

#include <cstdint>
#include <string>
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
  explicit ControlChannel(uint16_t port) : port_(port) {}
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
  bool Connect();
  void Close();

  uint16_t port_;
  SocketHandle socket_ = kInvalidSocket;
};
