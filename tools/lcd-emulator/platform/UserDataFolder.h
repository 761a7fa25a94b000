// The folder where the emulator keeps what it keeps for its user from one start to the next,
// such as the kept pairing code.
#pragma once

#include <string>

// On Linux $XDG_DATA_HOME/flightlcd/lcd-emulator (~/.local/share when it is unset or not an
// absolute path), on Windows the user's local application data folder\flightlcd\lcd-emulator.
// Made, with what is missing above it, for this user alone when it is not there yet. The path of
// the file called name in it; empty with a message when there is no such folder or it cannot be
// made.
std::string UserDataFile(const std::string& name, std::string& error);
