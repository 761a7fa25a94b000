// A listening TCP socket of the emulator's own, bound by it so that a taken port gets a clear
// message.
#pragma once

#include <cstdint>
#include <string>

#include "lcdsvc/SocketApi.h"

// Listens on host:port (host in host order, e.g. INADDR_LOOPBACK; port 0: any free port) with
// room for backlog waiting connections, non-blocking; bound is the port it got. kInvalidSocket
// with a message when it cannot.
SocketHandle ListenOn(uint32_t host, uint16_t port, int backlog, uint16_t& bound,
                      std::string& error);
