// Reading LCDSVC_ADDRESS: loopback addresses with a port, nothing else.
#include "lcdsvc/ServiceAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceAddress, Parses) {
  const struct {
    const char* text;
    bool ok;
    uint32_t ip;
    uint16_t port;
  } cases[] = {
      {"127.0.0.1:6061", true, 0x7F000001, 6061},
      {"127.1.2.3:1", true, 0x7F010203, 1},
      {"127.0.0.1:65535", true, 0x7F000001, 65535},
      {"127.0.0.1:0", false, 0, 0},
      {"127.0.0.1:65536", false, 0, 0},
      {"10.0.0.1:6061", false, 0, 0},  // not loopback
      {"127.0.0.1", false, 0, 0},
      {"127.0.0.1:", false, 0, 0},
      {":6061", false, 0, 0},
      {"127.0.0.256:6061", false, 0, 0},
      {"127.0.0:6061", false, 0, 0},
      {"127.0.0.1:6061x", false, 0, 0},
      {"127.0.0.1:+6061", false, 0, 0},
      {"127.00.0.1:6061", false, 0, 0},
      {"localhost:6061", false, 0, 0},
      {"bogus", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    // A new object for each row keeps one row's result from passing for the next one's.
    ServiceAddress address;
    ASSERT_EQ(c.ok, ParseServiceAddress(c.text, address)) << c.text;
    // What a refused text leaves in the address is not checked, so callers must not rely on it.
    if (!c.ok) continue;
    EXPECT_EQ(c.ip, address.ipv4) << c.text;
    EXPECT_EQ(c.port, address.port) << c.text;
  }
}

}  // namespace
