// Fuzzes the emulator's side of the wire: any bytes from an applet, in any cuts, through a
// session and the emulated service; every answer must be a well-formed reply.
#include "lcdsvc/WireReader.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/service/ServiceSession.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  ++data;
  --size;
  EmulatorCore core;
  int drops = 0;
  std::vector<uint8_t> out;
  {
    ServiceSession session(core, [&drops] { ++drops; });
    for (size_t at = 0; at < size; at += piece) {
      if (!session.Receive(data + at, piece < size - at ? piece : size - at, out)) break;
    }
  }
  if (!core.State().applets.empty()) std::abort();  // the applet leaves with its connection
  WireReader replies(WireDirection::kReplies);
  replies.Append(out.data(), out.size());
  WireMessage reply;
  while (replies.Next(reply) == WireDecode::kMessage) {
  }
  if (replies.Pending() != 0) std::abort();
  return 0;
}
