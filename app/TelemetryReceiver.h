// The applet's only input: a UDP socket on port 6060 whose datagrams update one TelemetryRecord.
#pragma once

#include "app/TelemetryRecord.h"
#include "lcdsvc/SocketApi.h"

class TelemetryReceiver {
 public:
  static constexpr unsigned short kPort = 6060;
  static constexpr int kLargestDatagram = 1515;

  TelemetryReceiver();
  ~TelemetryReceiver();
  TelemetryReceiver(const TelemetryReceiver&) = delete;
  TelemetryReceiver& operator=(const TelemetryReceiver&) = delete;

  // Starts sockets and binds port 6060 on every local address; reports nothing. When that
  // fails, every ReceiveNext fails at once.
  void Open();
  // Blocks for one datagram and decodes it; false when the receive failed (the record is kept).
  bool ReceiveNext();
  const TelemetryRecord& GetRecord() const { return record_; }
  // The last datagram received, as text up to its first NUL.
  const char* GetText() const { return buffer_; }
  // False when the socket could not be made or bound, so every receive fails at once.
  bool IsOpen() const { return socket_ != kInvalidSocket; }

 private:
  SocketHandle socket_ = kInvalidSocket;
  sockaddr_in localAddress_{};
  char buffer_[kLargestDatagram + 1] = {};
  TelemetryRecord record_;
};
