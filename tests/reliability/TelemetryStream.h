// The export script's datagrams of the synthetic flight, sent to the applet's UDP port 6060.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "lcdsvc/SocketApi.h"

// The applet's end of port 6060 as the kernel counts it.
struct PortQueue {
  long long queuedBytes = 0;  // received and not yet taken by the applet
  long long drops = 0;        // lost because the queue was full
};

class TelemetryStream {
 public:
  using Clock = std::chrono::steady_clock;
  // Datagram n is the flight at n / kFlightRate seconds, so the shown values move as in a real
  // flight whatever rate they are sent at.
  static constexpr double kFlightRate = 50;

  TelemetryStream();
  ~TelemetryStream();
  TelemetryStream(const TelemetryStream&) = delete;
  TelemetryStream& operator=(const TelemetryStream&) = delete;

  // True once nothing holds UDP port 6060 (another applet would take the datagrams), waiting
  // up to the given time.
  static bool WaitForFreePort(std::chrono::milliseconds patience);

  // From /proc/net/udp; zeros when no socket holds the port.
  static PortQueue Queue();

  static std::string Datagram(uint64_t n);
  // Sends datagram n; the time just before it left.
  Clock::time_point Send(uint64_t n);
  void SendText(const std::string& datagram);

 private:
  SocketHandle socket_ = kInvalidSocket;
  sockaddr_in to_{};
};
