// Parsing of the sender's options, each checked in full so that a typing error is not sent on.
#include "tools/telemetry-sender/SenderOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lcdsvc/SocketApi.h"

// Turns the argument list into a SenderOptions, stopping at the first error or request for help.
// ParseSenderOptions splits an argument into name and value, finds the name's row in kValueOptions
// and calls its parse function, which checks the text and stores the result in one field. The
// limits and defaults in the usage text are written out by hand, so they must change together with
// the parsers, the expected texts and the SenderOptions initialisers.
const char kSenderUsage[] =
    "Usage: telemetry-sender [options]\n"
    "Sends the flight simulator's telemetry datagrams over UDP: a synthetic flight (taxi,\n"
    "take-off, climb, cruise with turns, descent, landing), or a recorded file replayed.\n"
    "\n"
    "  --address IPV4   where to send (default 127.0.0.1)\n"
    "  --port N         UDP port, 1 to 65535 (default 6060)\n"
    "  --rate R         datagrams per second, 0.01 to 1000 (default 10)\n"
    "  --count N        datagrams to send, looping the flight; 0 sends without end (default 0)\n"
    "  --file PATH      replay this file, one datagram a line, instead of the synthetic flight\n"
    "                   (at most 64 MiB)\n"
    "  --print          write the datagrams to standard output instead of sending them, without\n"
    "                   waiting; --rate then sets the flight time between two of them\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 when done, 1 when sending fails, 2 for a bad option or an unreadable file.\n";

namespace {

bool ParseCount(const std::string& text, unsigned long long& count) {
  // strtoull alone would skip leading spaces and take a sign, turning "-1" into a huge count.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // Overflow is reported only through errno, so it is cleared first; a value left by an earlier
  // call would reject a good number.
  errno = 0;
  count = std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0;
}

bool ParsePort(const std::string& text, unsigned short& port) {
  unsigned long long value;
  // The range is checked in the wider type, because the cast below would turn 65537 into port 1.
  if (!ParseCount(text, value) || value < 1 || value > 65535) return false;
  port = static_cast<unsigned short>(value);
  return true;
}

// Plain decimals only: no sign, exponent, hexadecimal or infinity.
bool ParseRate(const std::string& text, double& rate) {
  constexpr double kSlowest = 0.01;
  constexpr double kFastest = 1000;
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The character check lets "1.2.3" and "." through. strtod stops before ".3" in the first and
  // converts nothing in the second, so end is short of the terminator in both.
  if (*end != '\0' || !(value >= kSlowest && value <= kFastest)) return false;
  rate = value;
  return true;
}

bool ParseAddress(const std::string& text, std::string& address) {
  in_addr parsed;
  // The binary form serves only as a check; the text is kept, and UdpSender::Open converts it
  // again. Host names fail, as nothing is looked up.
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = text;
  return true;
}

bool ParseFile(const std::string& text, std::string& file) {
  file = text;
  return !text.empty();
}

struct ValueOption {
  const char* name;
  const char* expected;
  bool (*parse)(const std::string& value, SenderOptions& options);
};

// The lambdas capture nothing, so they convert to the plain function pointer in parse.
constexpr ValueOption kValueOptions[] = {
    {"--address", "an IPv4 address such as 127.0.0.1",
     [](const std::string& v, SenderOptions& o) { return ParseAddress(v, o.address); }},
    {"--port", "a port number from 1 to 65535",
     [](const std::string& v, SenderOptions& o) { return ParsePort(v, o.port); }},
    {"--rate", "datagrams per second, from 0.01 to 1000",
     [](const std::string& v, SenderOptions& o) { return ParseRate(v, o.rate); }},
    {"--count", "a whole number of datagrams, 0 for without end",
     [](const std::string& v, SenderOptions& o) { return ParseCount(v, o.count); }},
    {"--file", "the path of a recorded flight",
     [](const std::string& v, SenderOptions& o) { return ParseFile(v, o.file); }},
};

const ValueOption* FindValueOption(const std::string& name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

ParseResult ParseSenderOptions(int argc, const char* const* argv, SenderOptions& options,
                               std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string name = argument;
    std::string value;
    // "--name=value" as well as "--name value".
    std::size_t equals = argument.find('=');
    // The split is at the first '=', so "--file=a=b" gives the value "a=b".
    bool inlineValue = argument.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    if (name == "--help" || name == "-h" || name == "--print") {
      if (inlineValue) {
        error = "option " + name + " takes no value";
        return ParseResult::kError;
      }
      // Help returns at once, leaving later arguments unchecked.
      if (name != "--print") return ParseResult::kHelp;
      options.print = true;
      continue;
    }
    const ValueOption* option = FindValueOption(name);
    if (option == nullptr) {
      error = argument.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                          : "unexpected argument '" + argument + "'";
      return ParseResult::kError;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        error = "option " + name + " needs a value";
        return ParseResult::kError;
      }
      // Taken whatever it looks like: "--file --print" names a file called "--print". The
      // increment keeps the loop from reading the value as an option.
      value = argv[++i];
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    if (!option->parse(value, options)) {
      error = "bad value '" + value + "' for " + name + ": expected " + option->expected;
      return ParseResult::kError;
    }
  }
  return ParseResult::kRun;
}
