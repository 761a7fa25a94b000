// Decodes the text of one telemetry datagram into a TelemetryRecord.
#pragma once

#include "app/TelemetryRecord.h"

// One field of the datagram, in datagram order: its key and the member that receives its value,
// either a number or a text (the other pointer is null).
struct TelemetryField {
  const char* key;
  float TelemetryRecord::*number;
  TelemetryText TelemetryRecord::*text;
};
constexpr int kTelemetryFieldCount = 41;
extern const TelemetryField kTelemetryFields[kTelemetryFieldCount];

// Decodes `text` (NUL-terminated) as far as it follows the datagram format, writing only the
// fields it decodes. Returns how many fields it assigned, or -1 when the text ends before the
// first one, as sscanf counts.
int DecodeDatagram(const char* text, TelemetryRecord& record);
