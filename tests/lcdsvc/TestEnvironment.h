// What tests that reach a service need, on either platform: the library's environment
// variable, and free loopback ports.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "lcdsvc/SocketApi.h"

inline void SetTestEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Points the library at 127.0.0.1:port.
inline void SetServicePort(unsigned port) {
  SetTestEnvironment("LCDSVC_ADDRESS", "127.0.0.1:" + std::to_string(port));
}

// A loopback port that nothing listened on a moment ago.
inline uint16_t FreeLoopbackPort() {
  StartSockets();
  SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  SocketLength length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  CloseSocket(s);
  return ntohs(address.sin_port);
}
