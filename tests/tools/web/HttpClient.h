// A bare HTTP connection for tests: requests written byte by byte as a test wants them.
#pragma once

#include <cstdint>
#include <string>

#include "lcdsvc/SocketApi.h"

// One connection to 127.0.0.1:port; every wait is bounded by kPatience.
class HttpClient {
 public:
  explicit HttpClient(uint16_t port);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A whole request without a body, the connection closed after its answer.
  void Send(const std::string& method, const std::string& path, const std::string& host);
  // Any bytes, e.g. a header line at a time.
  void Write(const std::string& text);
  // Everything read so far and until the text holds `until`, the server closes, or the
  // patience runs out.
  std::string ReadUntil(const std::string& until = "");
  // Whether the server has closed the connection (what it sent before is kept for ReadUntil).
  bool Closed();

 private:
  SocketHandle socket_;
  std::string received_;
};
