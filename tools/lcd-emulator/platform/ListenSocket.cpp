// The listening sockets of the service, the control interface and the web view.
#include "tools/lcd-emulator/platform/ListenSocket.h"

// Makes a TCP socket, binds it and sets it listening without blocking; the caller owns the result,
// and a failure at any step leaves no socket open.
SocketHandle ListenOn(uint32_t host, uint16_t port, int backlog, uint16_t& bound,
                      std::string& error) {
  const SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kInvalidSocket) {
    error = "cannot create a socket (error " + std::to_string(LastSocketError()) + ")";
    return kInvalidSocket;
  }
  PrepareListener(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(host);
  SocketLength length = sizeof address;
  // The first step to fail skips the rest, so the error code is its own. getsockname comes after
  // bind, when port 0 has become the port the system picked.
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, backlog) != 0 || SetNonBlocking(s) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Kept before CloseSocket, which may change the last error.
    const int code = LastSocketError();
    error = code == kAddressInUse ? "port " + std::to_string(port) + " is already in use"
                                  : "cannot listen on port " + std::to_string(port) + " (error " +
                                        std::to_string(code) + ")";
    CloseSocket(s);
    return kInvalidSocket;
  }
  bound = ntohs(address.sin_port);
  return s;
}
