// The interfaces' addresses on Linux, from getifaddrs.
#include "tools/lcd-emulator/platform/NetworkAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

// Walks the list getifaddrs allocates and copies out what passes the filter, so the list can be
// freed before returning; an interface with two IPv4 addresses gives two entries.
std::vector<NetworkAddress> MachineAddresses() {
  std::vector<NetworkAddress> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // ifa_addr may be null for an interface without an address, so it is tested before the family
    // is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
        (i->ifa_flags & IFF_LOOPBACK)) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text,
              sizeof text);
    addresses.push_back({text, i->ifa_name ? i->ifa_name : ""});
  }
  freeifaddrs(list);
  return addresses;
}
