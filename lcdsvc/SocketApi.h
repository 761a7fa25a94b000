// The few differences between Windows Sockets and BSD sockets, for the code that uses either.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

using SocketHandle = SOCKET;
constexpr SocketHandle kInvalidSocket = INVALID_SOCKET;
constexpr int kSocketError = SOCKET_ERROR;
using SocketLength = int;

// Windows Sockets 2.2 must be started before any other call; BSD sockets need nothing.
inline int StartSockets() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data);
}
inline int CloseSocket(SocketHandle s) { return closesocket(s); }
inline int LastSocketError() { return WSAGetLastError(); }
constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kMessageTooLong = WSAEMSGSIZE;

// Takes one datagram of at most `size` bytes; a longer one is dropped and fails (WSAEMSGSIZE).
inline int ReceiveDatagram(SocketHandle s, char* buffer, int size, sockaddr_in* from,
                           SocketLength* fromLength) {
  return recvfrom(s, buffer, size, 0, reinterpret_cast<sockaddr*>(from), fromLength);
}
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;
constexpr int kSocketError = -1;
using SocketLength = socklen_t;

inline int StartSockets() { return 0; }
inline int CloseSocket(SocketHandle s) { return ::close(s); }
inline int LastSocketError() { return errno; }
constexpr int kWouldBlock = EWOULDBLOCK;
constexpr int kMessageTooLong = EMSGSIZE;

// BSD sockets cut a long datagram silently; MSG_TRUNC tells its real length, so that a longer
// one fails as it does under Windows Sockets.
inline int ReceiveDatagram(SocketHandle s, char* buffer, int size, sockaddr_in* from,
                           SocketLength* fromLength) {
  ssize_t n = recvfrom(s, buffer, static_cast<size_t>(size), MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(from), fromLength);
  if (n > size) {
    errno = EMSGSIZE;
    return kSocketError;
  }
  return static_cast<int>(n);
}
#endif
