// The machine's own addresses on its networks, which the web view serves a phone on.
#pragma once

#include <string>
#include <vector>

// The IPv4 addresses of the interfaces that are up, loopback left out, in the order the system
// lists them (e.g. "192.0.2.1"); empty when there are none or the list cannot be read.
std::vector<std::string> MachineAddresses();
