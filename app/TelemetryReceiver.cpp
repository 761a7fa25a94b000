// Receiving the export script's datagrams on UDP port 6060.
#include "app/TelemetryReceiver.h"

#include "app/DecodeDatagram.h"

TelemetryReceiver::TelemetryReceiver() {
  localAddress_.sin_family = AF_INET;
  localAddress_.sin_port = htons(kPort);
  localAddress_.sin_addr.s_addr = htonl(INADDR_ANY);
}

TelemetryReceiver::~TelemetryReceiver() {
  if (socket_ != kInvalidSocket) CloseSocket(socket_);
}

void TelemetryReceiver::Open() {
  StartSockets();
  socket_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_ == kInvalidSocket) return;
  // An unbound BSD socket would wait for ever rather than fail, so a socket that could not be
  // bound (the port is taken) is let go and every receive fails at once.
  if (bind(socket_, reinterpret_cast<const sockaddr*>(&localAddress_), sizeof localAddress_) ==
      kSocketError) {
    CloseSocket(socket_);
    socket_ = kInvalidSocket;
  }
}

bool TelemetryReceiver::ReceiveNext() {
  sockaddr_in sender{};
  SocketLength senderLength = sizeof sender;
  int n = ReceiveDatagram(socket_, buffer_, kLargestDatagram, &sender, &senderLength);
  if (n == kSocketError) return false;
  buffer_[n] = '\0';
  DecodeDatagram(buffer_, record_);
  return true;
}
