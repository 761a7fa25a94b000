// The few differences between Windows Sockets and BSD sockets, for the code that uses either.
#pragma once

#include <cstddef>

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
// Stream sockets for the LCD service's connections: polling, non-blocking connects, sends that
// never raise a signal.
inline int PollSockets(pollfd* entries, size_t count, int timeoutMs) {
  return WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
}
inline int SetNonBlocking(SocketHandle s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on);
}
inline int SetBlocking(SocketHandle s) {
  u_long off = 0;
  return ioctlsocket(s, FIONBIO, &off);
}
// How long one blocking receive (or send) may wait before it fails with an error that
// IsTimeoutError recognises.
inline void SetReceiveTimeout(SocketHandle s, int timeoutMs) {
  DWORD limit = static_cast<DWORD>(timeoutMs);
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}
inline void SetSendTimeout(SocketHandle s, int timeoutMs) {
  DWORD limit = static_cast<DWORD>(timeoutMs);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}
inline bool IsTimeoutError(int error) { return error == WSAETIMEDOUT; }
inline int SendBytes(SocketHandle s, const void* data, int size) {
  return send(s, static_cast<const char*>(data), size, 0);
}
inline int ReceiveBytes(SocketHandle s, void* data, int size) {
  return recv(s, static_cast<char*>(data), size, 0);
}
inline int PendingSocketError(SocketHandle s) {
  int error = 0;
  int length = sizeof error;
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
  return error;
}
inline void DisableSendDelay(SocketHandle s) {
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}
// Windows' SO_REUSEADDR would let a second listener take the port; exclusive use refuses it.
inline void PrepareListener(SocketHandle s) {
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}
inline void StopSockets() { WSACleanup(); }
inline int ShutdownSocket(SocketHandle s) { return shutdown(s, SD_BOTH); }
// Waits for a non-blocking connect; select, since WSAPoll does not report a refused connect on
// every Windows version. Answers 0 when connected, else the error (kTimedOut when time ran out).
inline int WaitForConnect(SocketHandle s, int timeoutMs) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int n = select(0, nullptr, &writable, &failed, &limit);
  if (n == 0) return WSAETIMEDOUT;
  if (n < 0) return WSAGetLastError();
  return FD_ISSET(s, &failed) ? PendingSocketError(s) : 0;
}
constexpr int kTimedOut = WSAETIMEDOUT;
constexpr int kConnectInProgress = WSAEWOULDBLOCK;
constexpr int kAddressInUse = WSAEADDRINUSE;
constexpr int kConnectionRefused = WSAECONNREFUSED;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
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

inline int PollSockets(pollfd* entries, size_t count, int timeoutMs) {
  return ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
}
inline int SetNonBlocking(SocketHandle s) {
  return fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
}
inline int SetBlocking(SocketHandle s) {
  return fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
}
inline void SetReceiveTimeout(SocketHandle s, int timeoutMs) {
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}
inline void SetSendTimeout(SocketHandle s, int timeoutMs) {
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}
inline bool IsTimeoutError(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
// A peer that closed must not end the process with SIGPIPE.
inline int SendBytes(SocketHandle s, const void* data, int size) {
  return static_cast<int>(::send(s, data, static_cast<size_t>(size), MSG_NOSIGNAL));
}
inline int ReceiveBytes(SocketHandle s, void* data, int size) {
  return static_cast<int>(::recv(s, data, static_cast<size_t>(size), 0));
}
inline int PendingSocketError(SocketHandle s) {
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
  return error;
}
inline void DisableSendDelay(SocketHandle s) {
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
// A restarted service may bind its port while old connections linger in TIME_WAIT.
inline void PrepareListener(SocketHandle s) {
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}
inline void StopSockets() {}
inline int ShutdownSocket(SocketHandle s) { return ::shutdown(s, SHUT_RDWR); }
inline int WaitForConnect(SocketHandle s, int timeoutMs) {
  pollfd entry{s, POLLOUT, 0};
  const int n = ::poll(&entry, 1, timeoutMs);
  if (n == 0) return ETIMEDOUT;
  if (n < 0) return errno;
  return PendingSocketError(s);
}
constexpr int kTimedOut = ETIMEDOUT;
constexpr int kConnectInProgress = EINPROGRESS;
constexpr int kAddressInUse = EADDRINUSE;
constexpr int kConnectionRefused = ECONNREFUSED;
#endif
