// Reading the service's address.
#include "lcdsvc/ServiceAddress.h"

#include <cstdlib>

#include "lcdsvc/LcdSvc.h"

namespace {

// A decimal number of at most `limit`, without sign or leading zeros; advances p past it.
bool ReadNumber(const char*& p, uint32_t limit, uint32_t& value) {
  // "0" passes, "01" does not.
  if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] >= '0' && p[1] <= '9')) return false;
  value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    // Testing after each digit prevents overflow: with limit 65535 the value never exceeds 655359.
    if (value > limit) return false;
  }
  return true;
}

}  // namespace

bool ParseServiceAddress(const char* text, ServiceAddress& address) {
  const char* p = text;
  uint32_t ip = 0;
  for (int part = 0; part < 4; ++part) {
    uint32_t byte;
    if (!ReadNumber(p, 255, byte)) return false;
    // A text that ends early fails here, before anything past its terminator is read.
    if (*p++ != (part < 3 ? '.' : ':')) return false;
    ip = ip << 8 | byte;
  }
  uint32_t port;
  // The port must end the text, so trailing characters are refused.
  if (!ReadNumber(p, 65535, port) || *p != '\0' || port == 0) return false;
  if (ip >> 24 != 127) return false;
  // Written only after every check, so malformed text leaves address unchanged.
  address.ipv4 = ip;
  address.port = static_cast<uint16_t>(port);
  return true;
}

bool ServiceAddressFromEnvironment(ServiceAddress& address) {
  const char* text = std::getenv("LCDSVC_ADDRESS");
  if (!text || !*text) {
    address = ServiceAddress{};
    address.port = kLcdDefaultPort;
    return true;
  }
  return ParseServiceAddress(text, address);
}
