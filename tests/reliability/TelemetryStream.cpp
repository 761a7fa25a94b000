// Writing the synthetic flight's datagrams with the sender's own code and sending them.
#include "tests/reliability/TelemetryStream.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/TelemetryReceiver.h"
#include "tools/telemetry-sender/DatagramWriter.h"
#include "tools/telemetry-sender/SyntheticFlight.h"

TelemetryStream::TelemetryStream() {
  socket_ = socket(AF_INET, SOCK_DGRAM, 0);
  to_.sin_family = AF_INET;
  to_.sin_port = htons(TelemetryReceiver::kPort);
  to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

TelemetryStream::~TelemetryStream() {
  if (socket_ != kInvalidSocket) CloseSocket(socket_);
}

// Tries to bind a throwaway socket to the port until that succeeds. The deadline is checked after
// a try, so even zero patience probes once.
bool TelemetryStream::WaitForFreePort(std::chrono::milliseconds patience) {
  const auto end = Clock::now() + patience;
  for (;;) {
    const SocketHandle probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(TelemetryReceiver::kPort);
    // The wildcard address makes the bind clash with a holder on any local address.
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
    CloseSocket(probe);
    if (free) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

PortQueue TelemetryStream::Queue() {
  std::ifstream table("/proc/net/udp");
  char local[16];
  // The table prints ports as four upper-case hex digits: 6060 is matched as ":17AC".
  std::snprintf(local, sizeof local, ":%04X", TelemetryReceiver::kPort);
  std::string line;
  // The first line holds the column headings.
  std::getline(table, line);
  while (std::getline(table, line)) {
    // sl local rem st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, skip;
    fields >> slot >> address >> remote >> state >> queues;
    // The length check comes first, as substr needs at least five characters to cut the port from
    // the end.
    if (address.size() < 5 || address.substr(address.size() - 5) != local) continue;
    // Steps over tr:when to pointer, so that the next field read is drops.
    for (int i = 0; i < 7; ++i) fields >> skip;
    PortQueue queue;
    // The receive queue stands after the colon in hex: "00000000:00000300" gives 768 bytes.
    queue.queuedBytes = std::stoll(queues.substr(queues.find(':') + 1), nullptr, 16);
    fields >> queue.drops;
    return queue;
  }
  return PortQueue{};
}

std::string TelemetryStream::Datagram(uint64_t n) {
  // Datagram 75 is the flight at 1.5 s; fmod starts the flight again once n runs past its end.
  const double seconds = std::fmod(static_cast<double>(n) / kFlightRate, kSyntheticFlightSeconds);
  return WriteDatagram(SyntheticFlightAt(seconds));
}

TelemetryStream::Clock::time_point TelemetryStream::Send(uint64_t n) {
  const std::string datagram = Datagram(n);
  // Read after the datagram is composed, so the time to write it does not count as latency.
  const Clock::time_point now = Clock::now();
  SendText(datagram);
  return now;
}

void TelemetryStream::SendText(const std::string& datagram) {
  sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
         sizeof to_);
}
