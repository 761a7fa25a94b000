// Runs the telemetry receiver alone and prints the whole record after each datagram.
#include "app/DecodeDatagram.h"
#include "app/TelemetryReceiver.h"

#include <cstdio>

namespace {

void PrintRecord(const TelemetryRecord& record) {
  for (int i = 0; i < kTelemetryFieldCount; ++i) {
    const TelemetryField& field = kTelemetryFields[i];
    const char* separator = i + 1 < kTelemetryFieldCount ? " " : "\n";
    if (field.number) {
      std::printf("%s=%g%s", field.key, static_cast<double>(record.*field.number), separator);
    } else {
      std::printf("%s=%s%s", field.key, record.*field.text, separator);
    }
  }
  std::fflush(stdout);
}

}  // namespace

int main() {
  TelemetryReceiver receiver;
  receiver.Open();
  std::fprintf(stderr, "telemetry-print: waiting for datagrams on UDP port %u\n",
               static_cast<unsigned>(TelemetryReceiver::kPort));
  for (;;) {
    if (receiver.ReceiveNext()) {
      PrintRecord(receiver.GetRecord());
      continue;
    }
    // A datagram too long is dropped; any other failure means the socket cannot receive at all.
    int error = LastSocketError();
    if (error == kMessageTooLong) {
      std::fprintf(stderr, "telemetry-print: datagram longer than %d bytes dropped\n",
                   TelemetryReceiver::kLargestDatagram);
      continue;
    }
    std::fprintf(stderr,
                 "telemetry-print: cannot receive on UDP port %u (error %d; is it in use?)\n",
                 static_cast<unsigned>(TelemetryReceiver::kPort), error);
    return 1;
  }
}
