// The applet's command line and where it can tell its user something: a GUI-subsystem program
// has no console of its own.
#pragma once

#include <string>
#include <vector>

class AppletConsole {
 public:
  // The arguments after the program's name, as UTF-8, split as Windows splits a command line.
  static std::vector<std::string> Arguments();
  // Writes the UTF-8 text to standard output (or standard error) when that leads somewhere, else
  // to the console of the program that started this one; with neither, shows it in a message
  // box and returns once the user has closed it.
  static void Say(const std::string& text, bool isError);
};
