// Runs the telemetry receiver alone and prints the whole record after each datagram; can record
// the datagrams to a file that the telemetry sender replays.
#include "app/DecodeDatagram.h"
#include "app/TelemetryReceiver.h"
#include "tools/cli/ProgramCommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The recording, opened to append to: a regular file, made when missing. A symbolic link is not
// followed and a FIFO or device is not waited on: both are refused, so that what is written goes
// where the name says. Null, with the reason, when it cannot be.
std::FILE* OpenRecording(const char* path, std::string& why) {
#ifdef _WIN32
  const int flags = O_BINARY;  // no links that open follows unasked, no FIFOs to wait on
#else
  const int flags = O_NOFOLLOW | O_NONBLOCK;
#endif
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | flags, 0644);
  struct stat status {};
  if (fd < 0) {
    // A FIFO that nobody reads answers ENXIO rather than waiting for a reader.
    why = errno == ELOOP   ? "it is a symbolic link"
          : errno == ENXIO ? "it is not a regular file"
                           : std::strerror(errno);
    return nullptr;
  }
  if (fstat(fd, &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG) {
    close(fd);
    why = "it is not a regular file";
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "ab");
  if (file == nullptr) {
    why = std::strerror(errno);
    close(fd);
  }
  return file;
}

// The datagram as one line of a recording: up to its first line end, which ends the line.
bool Record(std::FILE* file, const char* text) {
  const std::size_t length = std::strcspn(text, "\r\n");
  if (length == 0) return true;
  return std::fwrite(text, 1, length, file) == length && std::fputc('\n', file) != EOF &&
         std::fflush(file) == 0;
}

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

int main(int argc, char** argv) {
  std::string path;
  ProgramCommandLine line(
      "telemetry-print",
      "Receives the telemetry datagrams on UDP port 6060 as the applet does and prints the\n"
      "whole record after each one. Stop it with Ctrl-C.",
      "Exit status: 1 when the port cannot be received on or FILE cannot be written, 2 for a\n"
      "bad option.");
  line.App()
      .add_option("--record", path,
                  "also append each datagram to FILE, one a line,\n"
                  "for telemetry-sender --file FILE to replay")
      ->type_name("FILE")
      ->check(ProgramCommandLine::NotEmpty("a file"));
  if (const int status = line.ParseOrExit(argc, argv); status >= 0) return status;
  const char* recording = path.empty() ? nullptr : path.c_str();
  std::string why;
  std::FILE* record = recording ? OpenRecording(recording, why) : nullptr;
  if (recording && record == nullptr) {
    std::fprintf(stderr, "telemetry-print: cannot write %s: %s\n", recording, why.c_str());
    return 1;
  }
  TelemetryReceiver receiver;
  receiver.Open();
  std::fprintf(stderr, "telemetry-print: waiting for datagrams on UDP port %u\n",
               static_cast<unsigned>(TelemetryReceiver::kPort));
  for (;;) {
    if (receiver.ReceiveNext()) {
      PrintRecord(receiver.GetRecord());
      if (record && !Record(record, receiver.GetText())) {
        std::fprintf(stderr, "telemetry-print: cannot write %s\n", recording);
        return 1;
      }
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
