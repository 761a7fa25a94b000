// How many peers a listener takes at once and how long a peer may hold a connection without
// sending a whole request; each of the emulator's listeners has limits of its own.
#pragma once

#include <chrono>
#include <cstddef>

struct ConnectionLimits {
  size_t maxConnections;
  // A connection that has not completed its first request this long after it was accepted is
  // closed, and so is one that began a request (a frame, a line) and has not completed it this
  // long after its first byte. A connection between whole requests may stay quiet for ever: an
  // applet waiting for telemetry sends nothing for minutes.
  std::chrono::milliseconds requestTimeLimit;
};
