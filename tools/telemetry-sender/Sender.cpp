// The sender's run: picks the datagram source, then sends or prints each datagram on time.
#include "tools/telemetry-sender/Sender.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "lcdsvc/SocketApi.h"
#include "tools/telemetry-sender/DatagramWriter.h"
#include "tools/telemetry-sender/RecordedFlight.h"
#include "tools/telemetry-sender/SenderOptions.h"
#include "tools/telemetry-sender/SyntheticFlight.h"

namespace {

// Runs the tool from command line to exit code: the options are parsed, a recorded file is loaded
// if one is named, and control then goes to one of two loops, Print or Send. Both loops take their
// datagrams from DatagramAt, which hides whether they are replayed or computed. Only Send opens a
// socket and waits between datagrams. Progress and errors go to standard error, which leaves
// standard output to the datagrams and the help text.
constexpr char kName[] = "telemetry-sender";

// A UDP socket bound to nothing, sending to one address.
class UdpSender {
 public:
  UdpSender() = default;
  ~UdpSender() {
    // Also runs when Open fails after creating the socket, so its error returns need no clean-up.
    if (socket_ != kInvalidSocket) CloseSocket(socket_);
  }
  // A copy would hold the same handle, and both destructors would close it.
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // Must succeed before Send is called, and is meant for one call per object, as it overwrites
  // socket_.
  bool Open(const std::string& address, unsigned short port, std::string& error) {
    if (StartSockets() != 0) {
      error = "cannot start sockets";
      return false;
    }
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_ == kInvalidSocket) {
      error = "cannot open a UDP socket (error " + std::to_string(LastSocketError()) + ")";
      return false;
    }
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to_.sin_addr) != 1) {
      error = "bad address '" + address + "'";
      return false;
    }
    return true;
  }

  bool Send(const std::string& datagram, std::string& error) {
    int sent = sendto(socket_, datagram.data(), static_cast<int>(datagram.size()), 0,
                      reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    // A failed sendto returns -1, which equals no size, so one comparison covers every failure.
    if (sent == static_cast<int>(datagram.size())) return true;
    error = "cannot send a datagram (error " + std::to_string(LastSocketError()) + ")";
    return false;
  }

 private:
  SocketHandle socket_ = kInvalidSocket;
  sockaddr_in to_{};
};

// The index-th datagram, asked for in order: the recorded flight's next when one is loaded, else
// the synthetic flight's at index / rate seconds. Both loop.
std::string DatagramAt(unsigned long long index, const SenderOptions& options,
                       RecordedFlight& recorded) {
  // Next keeps its own position and ignores index, so each call uses up one datagram. Load refuses
  // a file without datagram lines, so an empty recording means that none was named.
  if (!recorded.Empty()) return recorded.Next();
  // At 10 per second, index 5725 is 572.5 s, which wraps round the 570 s flight to 2.5 s.
  double seconds = std::fmod(static_cast<double>(index) / options.rate, kSyntheticFlightSeconds);
  return WriteDatagram(SyntheticFlightAt(seconds));
}

void Describe(const SenderOptions& options) {
  std::string what = options.file.empty() ? "the synthetic flight" : "'" + options.file + "'";
  std::string howMany = options.count == 0   ? "without end"
                        : options.count == 1 ? "1 datagram"
                                             : std::to_string(options.count) + " datagrams";
  std::fprintf(stderr, "%s: sending %s to %s:%u at %g datagrams per second, %s\n", kName,
               what.c_str(), options.address.c_str(), static_cast<unsigned>(options.port),
               options.rate, howMany.c_str());
}

int Print(const SenderOptions& options, RecordedFlight& recorded) {
  for (unsigned long long i = 0; options.count == 0 || i < options.count; ++i) {
    std::string datagram = DatagramAt(i, options, recorded);
    if (std::fwrite(datagram.data(), 1, datagram.size(), stdout) != datagram.size()) {
      std::fprintf(stderr, "%s: cannot write to standard output\n", kName);
      return 1;
    }
  }
  // fwrite may only have filled the buffer, so a full disk can first show up here.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Each datagram is due at its own time after the start, so the rate holds however long a send
// takes.
int Send(const SenderOptions& options, RecordedFlight& recorded) {
  UdpSender sender;
  std::string error;
  if (!sender.Open(options.address, options.port, error)) {
    std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
    return 1;
  }
  Describe(options);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const std::chrono::duration<double> interval(1 / options.rate);
  // At rate 10, datagram 25 is due 2.5 s after the start and datagram 0 at once. After a delay,
  // due times already past cause no sleep, so the late datagrams go out back to back until the
  // schedule is met.
  for (unsigned long long i = 0; options.count == 0 || i < options.count; ++i) {
    // A sleep may end a little early (Windows counts in whole milliseconds), so it is repeated.
    const Clock::time_point due =
        start + std::chrono::duration_cast<Clock::duration>(interval * static_cast<double>(i));
    while (Clock::now() < due) std::this_thread::sleep_until(due);
    if (!sender.Send(DatagramAt(i, options, recorded), error)) {
      std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int SenderMain(int argc, const char* const* argv) {
  SenderOptions options;
  if (const int status = SenderCommandLine(options)->ParseOrExit(argc, argv); status >= 0) {
    return status;
  }
  std::string error;
  RecordedFlight recorded;
  if (!options.file.empty() && !recorded.Load(options.file, error)) {
    std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
    return 2;
  }
  return options.print ? Print(options, recorded) : Send(options, recorded);
}
