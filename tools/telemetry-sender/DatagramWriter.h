// Writes a telemetry record as the text of one export-script datagram.
#pragma once

#include <string>

#include "app/TelemetryRecord.h"

// "src=export.lua;", then every field in datagram order as key=value with ";" between and a
// newline at the end. Numbers are written as "%f" does (six decimals); texts as they stand, so
// each should be a token: at least one character, no white space.
std::string WriteDatagram(const TelemetryRecord& record);
