// Sends a test's datagrams over UDP to the applet's port on 127.0.0.1.
#pragma once

#include <string>

#include "lcdsvc/SocketApi.h"

class DatagramSender {
 public:
  DatagramSender();
  ~DatagramSender();
  DatagramSender(const DatagramSender&) = delete;
  DatagramSender& operator=(const DatagramSender&) = delete;

  // One datagram of exactly these bytes (empty ones too); false when it could not be sent.
  bool Send(const std::string& bytes) const;

 private:
  SocketHandle socket_;
  sockaddr_in to_{};
};
