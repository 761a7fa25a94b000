// How many peers a listener takes at once and how long a peer may hold a connection without
// sending a whole request; the emulator's listeners each have their limits here.
#pragma once

#include <chrono>
#include <cstddef>

#include "tools/lcd-emulator/EmulatorCore.h"

struct ConnectionLimits {
  size_t maxConnections;
  // A connection that has not completed its first request this long after it was accepted is
  // closed, and so is one that began a request (a frame, a line) and has not completed it this
  // long after its first byte. A connection between whole requests may stay quiet for ever: an
  // applet waiting for telemetry sends nothing for minutes.
  std::chrono::milliseconds requestTimeLimit;
};

// Twice the applets the core takes, so that connections still without their first request always
// have room beside the connected applets (and, when full, the oldest of them gives way).
inline constexpr ConnectionLimits kServiceLimits{2 * EmulatorCore::kMaxApplets,
                                                 std::chrono::seconds(5)};
// Longer, since a person may type commands at the port by hand.
inline constexpr ConnectionLimits kControlLimits{8, std::chrono::seconds(10)};
