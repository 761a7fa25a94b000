// A plain UDP socket aimed at 127.0.0.1:6060.
#include "tests/e2e/DatagramSender.h"

#include "app/TelemetryReceiver.h"

DatagramSender::DatagramSender() {
  // Winsock must be started before a socket can be created.
  StartSockets();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  to_.sin_family = AF_INET;
  to_.sin_port = htons(TelemetryReceiver::kPort);
  to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

DatagramSender::~DatagramSender() {
  if (socket_ != kInvalidSocket) CloseSocket(socket_);
}

bool DatagramSender::Send(const std::string& bytes) const {
  const int n = sendto(socket_, bytes.data(), static_cast<int>(bytes.size()), 0,
                       reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  // An error returns -1, which matches no size. An empty datagram returns 0 and so counts as sent.
  return n == static_cast<int>(bytes.size());
}
