// The telemetry sender's command line: where to send, how fast, how many, and from what.
#pragma once

#include <memory>
#include <string>

#include "tools/cli/ProgramCommandLine.h"

struct SenderOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 6060;
  double rate = 10;              // datagrams per second
  unsigned long long count = 0;  // 0: without end, looping
  std::string file;              // a recorded flight; empty for the synthetic one
  bool print = false;            // write the datagrams to standard output instead of sending them
};

// The sender's command line, each option bound to its field of `options`, which must outlive it.
// Every value is checked in full, so that a typing error is not sent on.
std::unique_ptr<ProgramCommandLine> SenderCommandLine(SenderOptions& options);
