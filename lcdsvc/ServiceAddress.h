// Where the LCD service listens: loopback TCP, the default port or LCDSVC_ADDRESS.
#pragma once

#include <cstdint>

struct ServiceAddress {
  uint32_t ipv4 = 0x7F000001;  // host byte order
  uint16_t port = 0;
};

// Reads "a.b.c.d:port": a loopback address (127.0.0.0/8) and a port from 1 to 65535, nothing else.
bool ParseServiceAddress(const char* text, ServiceAddress& address);
// LCDSVC_ADDRESS when set and not empty, else 127.0.0.1 at the default port; false when the
// variable is malformed.
bool ServiceAddressFromEnvironment(ServiceAddress& address);
