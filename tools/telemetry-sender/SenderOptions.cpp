// The sender's options, each value checked in full before CLI11 converts it.
#include "tools/telemetry-sender/SenderOptions.h"

#include <cerrno>
#include <cstdlib>

#include "lcdsvc/SocketApi.h"

namespace {

// A value check: empty when `text` is right, else why not.
CLI::Validator Check(std::string (*check)(std::string& text)) { return CLI::Validator(check, ""); }

// Written back without leading zeros, which CLI11 would read as octal.
std::string CheckCount(std::string& text) {
  errno = 0;
  const unsigned long long count = std::strtoull(text.c_str(), nullptr, 10);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno != 0) {
    return "'" + text + "' is not a whole number of datagrams, 0 for without end";
  }
  text = std::to_string(count);
  return "";
}

// Plain decimals only: no sign, exponent, hexadecimal or infinity.
std::string CheckRate(std::string& text) {
  constexpr double kSlowest = 0.01;
  constexpr double kFastest = 1000;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (!text.empty() && text.find_first_not_of("0123456789.") == std::string::npos && *end == '\0' &&
      value >= kSlowest && value <= kFastest) {
    return "";
  }
  return "'" + text + "' is not a rate from 0.01 to 1000 datagrams per second";
}

std::string CheckAddress(std::string& text) {
  in_addr parsed;
  if (inet_pton(AF_INET, text.c_str(), &parsed) == 1) return "";
  return "'" + text + "' is not an IPv4 address such as 127.0.0.1";
}

}  // namespace

std::unique_ptr<ProgramCommandLine> SenderCommandLine(SenderOptions& options) {
  auto line = std::make_unique<ProgramCommandLine>(
      "telemetry-sender",
      "Sends the flight simulator's telemetry datagrams over UDP: a synthetic flight (taxi,\n"
      "take-off, climb, cruise with turns, descent, landing), or a recorded file replayed.",
      "Exit status: 0 when done, 1 when sending fails, 2 for a bad option or an unreadable\n"
      "file.");
  CLI::App& app = line->App();
  app.add_option("--address", options.address, "where to send (default 127.0.0.1)")
      ->type_name("IPV4")
      ->check(Check(CheckAddress));
  app.add_option("--port", options.port, "UDP port, 1 to 65535 (default 6060)")
      ->type_name("N")
      ->transform(ProgramCommandLine::WholeNumber(1, 65535));
  app.add_option("--rate", options.rate, "datagrams per second, 0.01 to 1000 (default 10)")
      ->type_name("R")
      ->check(Check(CheckRate));
  app.add_option("--count", options.count,
                 "datagrams to send, looping the flight; 0 sends\n"
                 "without end (default 0)")
      ->type_name("N")
      ->transform(Check(CheckCount));
  app.add_option("--file", options.file,
                 "replay this file, one datagram a line, instead of\n"
                 "the synthetic flight (at most 64 MiB)")
      ->type_name("PATH")
      ->check(ProgramCommandLine::NotEmpty("the path of a recorded flight"));
  app.add_flag("--print", options.print,
               "write the datagrams to standard output instead of\n"
               "sending them, without waiting; --rate then sets\n"
               "the flight time between two of them");
  return line;
}
