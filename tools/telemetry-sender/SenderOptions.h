// The telemetry sender's command line: where to send, how fast, how many, and from what.
#pragma once

#include <string>

struct SenderOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 6060;
  double rate = 10;              // datagrams per second
  unsigned long long count = 0;  // 0: without end, looping
  std::string file;              // a recorded flight; empty for the synthetic one
  bool print = false;            // write the datagrams to standard output instead of sending them
};

enum class ParseResult { kRun, kHelp, kError };

// Reads the arguments after the program name into `options`; on kError `error` says why.
ParseResult ParseSenderOptions(int argc, const char* const* argv, SenderOptions& options,
                               std::string& error);

extern const char kSenderUsage[];
