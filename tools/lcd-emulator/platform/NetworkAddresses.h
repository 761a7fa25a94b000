// The machine's own addresses on its networks, which the web view serves a phone on.
#pragma once

#include <string>
#include <vector>

struct NetworkAddress {
  std::string address;  // e.g. "192.0.2.1"
  std::string adapter;  // the name the system gives the adapter, e.g. "Wi-Fi" or "wlan0" (UTF-8)
};

// The web view as a phone reaches it on one of the machine's networks.
struct PhoneAddress {
  NetworkAddress network;
  std::string url;  // what the phone opens, pairing code included
};

// The IPv4 addresses of the interfaces that are up, loopback left out, in the order the system
// lists them; empty when there are none or the list cannot be read.
std::vector<NetworkAddress> MachineAddresses();
