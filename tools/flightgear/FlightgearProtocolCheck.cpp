// Checks a FlightGear generic protocol file: it reads, and its line decodes as a whole datagram.
#include "tools/flightgear/ProtocolCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kUsage[] =
    "usage: flightgear-protocol-check FILE\n"
    "Reads FILE as a FlightGear generic protocol file and writes the line FlightGear would send\n"
    "from it with every property at 0. Exits 0 when that line decodes as a whole telemetry\n"
    "datagram; otherwise names the file and line of the first fault and exits 1.\n";

}  // namespace

int main(int argc, char** argv) {
  const bool help =
      argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  // Help that was asked for goes to stdout with exit 0. A wrong argument count gets the same text
  // on stderr with exit 2, which keeps misuse apart from the 1 of a file that fails the check.
  if (argc != 2 || help) {
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::string line, error;
  if (!CheckProtocolFile(argv[1], line, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // No newline is added: the line already ends in the file's own line separator.
  std::fputs(line.c_str(), stdout);
  return 0;
}
