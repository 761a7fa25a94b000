// The applet's command line: what it asks for, read by one CLI11 parser.
#pragma once

#include <string>
#include <vector>

struct AppletOptions {
  // Exit statuses, as the help text lists them.
  static constexpr int kDone = 0;
  static constexpr int kFailed = 1;
  static constexpr int kBadOption = 2;
  static constexpr int kAlreadyRunning = 3;
  static constexpr int kNoneRan = 4;

  // --stop: end this user's running applet instead of starting one.
  bool stop = false;

  // False when the program ends at once (help, version, a bad option) with exitCode, after
  // printing output on standard output and errors on standard error.
  bool run = true;
  int exitCode = kDone;
  std::string output;
  std::string errors;
  // --pages FILE: the page file the applet shows and follows; empty for none given.
  std::string pages;
  // --check-pages FILE: the page file to check instead of running; empty for none.
  std::string checkPages;
};

// Reads the arguments that follow the program's name.
AppletOptions ParseAppletOptions(const std::vector<std::string>& arguments);
