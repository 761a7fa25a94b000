// Whether a FlightGear protocol file makes FlightGear send whole telemetry datagrams.
#pragma once

#include <string>

#include "tools/flightgear/GenericProtocol.h"

// Loads the file and decodes the line it makes from every property at 0. True with that line
// when it decodes as a whole datagram; false with "FILE:LINE: what" for the first fault.
bool CheckProtocolFile(const std::string& path, std::string& line, std::string& error);
