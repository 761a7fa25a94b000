// Fuzzes the client's side of the wire: any bytes, in any cuts, as replies from a service.
#include "lcdsvc/WireMessage.h"
#include "lcdsvc/WireReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest arrives: in pieces of 1 to 256 bytes.
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  ++data;
  --size;
  WireReader reader(WireDirection::kReplies);
  WireMessage message;
  for (size_t at = 0; at < size; at += piece) {
    reader.Append(data + at, piece < size - at ? piece : size - at);
    WireDecode result;
    while ((result = reader.Next(message)) == WireDecode::kMessage) {
      // What was decoded encodes to a message that decodes the same way.
      std::vector<uint8_t> again;
      EncodeWireMessage(message, again);
      WireMessage copy;
      size_t used = 0;
      if (DecodeWireMessage(again.data(), again.size(), WireDirection::kReplies, copy, &used) !=
              WireDecode::kMessage ||
          used != again.size() || copy.type != message.type || copy.status != message.status) {
        std::abort();
      }
    }
    if (result == WireDecode::kMalformed) return 0;
    if (reader.Pending() > kWireHeaderSize + kWireMaxPayload + piece) std::abort();
  }
  return 0;
}
