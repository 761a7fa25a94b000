// Reading the applet's command line, in the layout that all the programs share.
#include "app/AppletOptions.h"

#include "tools/cli/ProgramCommandLine.h"

AppletOptions ParseAppletOptions(const std::vector<std::string>& arguments) {
  AppletOptions options;
  ProgramCommandLine line(
      "flightlcd",
      "Shows the flight data that arrives on UDP port 6060 on the LCD service's LCD, on\n"
      "two pages that soft buttons 0 and 1 choose. It has no window, and one runs per\n"
      "user: a second start ends at once and leaves the running one on the LCD.",
      "Exit status: 0 when done, 1 when the LCD service's client library cannot start or\n"
      "the stopped applet does not end, 2 for a bad option, 3 when this user's applet\n"
      "already runs, 4 when --stop finds none running.");
  line.App().add_flag("--stop", options.stop, "end this user's running flightlcd.exe");
  switch (line.Parse(arguments)) {
    case ProgramCommandLine::Result::kRun:
      return options;
    case ProgramCommandLine::Result::kHelp:
    case ProgramCommandLine::Result::kVersion:
      options.output = line.Text();
      break;
    case ProgramCommandLine::Result::kError:
      options.exitCode = AppletOptions::kBadOption;
      options.errors = line.Text();
      break;
  }
  options.run = false;
  return options;
}
