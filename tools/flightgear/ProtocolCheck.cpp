// The check of a FlightGear protocol file against the telemetry decoder.
#include "tools/flightgear/ProtocolCheck.h"

#include "app/DecodeDatagram.h"

bool CheckProtocolFile(const std::string& path, std::string& line, std::string& error) {
  GenericProtocol protocol;
  if (!protocol.Load(path, error)) return false;
  if (!protocol.Preamble().empty()) {
    error = path +
            ": a <preamble> is sent once when the output opens, as a datagram of its own;"
            " put the line's start into the first chunk";
    return false;
  }
  line = protocol.Line({});
  TelemetryRecord record;
  const int decoded = DecodeDatagram(line.c_str(), record);
  if (decoded == kTelemetryFieldCount) return true;
  // Each chunk writes one field, so decoding stops at the chunk of the first field it missed.
  const auto& chunks = protocol.Chunks();
  const std::size_t at = decoded < 0 ? 0 : static_cast<std::size_t>(decoded);
  const int chunkLine = at < chunks.size() ? chunks[at].line
                        : chunks.empty()   ? 1
                                           : chunks.back().line;
  error = path + ":" + std::to_string(chunkLine) + ": the line decodes to " +
          std::to_string(decoded) + " of " + std::to_string(kTelemetryFieldCount) +
          " fields; field '" + kTelemetryFields[at].key +
          "' is missing, misspelt or out of order from here\n  line: " + line;
  return false;
}
