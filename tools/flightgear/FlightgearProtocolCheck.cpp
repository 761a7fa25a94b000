// Checks a FlightGear generic protocol file: it reads, and its line decodes as a whole datagram.
#include "tools/flightgear/ProtocolCheck.h"

#include <cstdio>
#include <string>

#include "tools/cli/ProgramCommandLine.h"

// Hands the one named file to CheckProtocolFile and turns its answer into output and exit status:
// the line on standard output, or the error on standard error.
int main(int argc, char** argv) {
  std::string file;
  ProgramCommandLine line(
      "flightgear-protocol-check",
      "Reads FILE as a FlightGear generic protocol file and writes the line FlightGear would\n"
      "send from it with every property at 0.",
      "Exit status: 0 when that line decodes as a whole telemetry datagram; 1 otherwise,\n"
      "naming the file and line of the first fault; 2 for a bad option.");
  // Required, so a missing FILE ends in ParseOrExit with status 2.
  line.App().add_option("FILE", file, "the protocol file")->type_name("")->required();
  // Only -1 means run; 0 after help must exit too, hence >= 0.
  if (const int status = line.ParseOrExit(argc, argv); status >= 0) return status;
  std::string protocolLine, error;
  if (!CheckProtocolFile(file, protocolLine, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // fputs adds no newline of its own, so the line goes out exactly as built.
  std::fputs(protocolLine.c_str(), stdout);
  return 0;
}
