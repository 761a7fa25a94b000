// Reading the applet's command line, in the layout that all the programs share.
#include "app/AppletOptions.h"

#include "tools/cli/ProgramCommandLine.h"

// The parser writes straight into the local options through the references bound below, so the
// struct has to outlive the Parse call. Only kRun returns with run still true; the other results
// leave the switch and reach the line that clears it.
AppletOptions ParseAppletOptions(const std::vector<std::string>& arguments) {
  AppletOptions options;
  ProgramCommandLine line(
      "flightlcd",
      "Shows the flight data that arrives on UDP port 6060 on the LCD service's LCD, on\n"
      "two pages that soft buttons 0 and 1 choose, or on a page file's pages. It has no\n"
      "window, and one runs per user: a second start ends at once and leaves the running\n"
      "one on the LCD.",
      "Exit status: 0 when done (a good file for --check-pages), 1 when the LCD service's\n"
      "client library cannot start, the stopped applet does not end or the page file has\n"
      "errors, 2 for a bad option, 3 when this user's applet already runs, 4 when --stop\n"
      "finds none running.");
  line.App().add_flag("--stop", options.stop, "end this user's running flightlcd.exe");
  line.App()
      .add_option("--pages", options.pages,
                  "show the pages of this page file (TOML), and each\n"
                  "good edit of it within a second; without it,\n"
                  "flightlcd-pages.toml beside the program if it is there")
      ->type_name("FILE")
      ->transform(ProgramCommandLine::NotEmpty("a file"));
  line.App()
      .add_option("--check-pages", options.checkPages,
                  "print every error of this page file with its line\n"
                  "and column, or that it is good, and exit")
      ->type_name("FILE")
      ->transform(ProgramCommandLine::NotEmpty("a file"));
  // An option counts as given when its flag is set or its string is not empty, so an empty file
  // name would go uncounted here. With --stop and --pages a.toml the sum is 1 + 1 + 0 = 2, which
  // is refused; no option at all gives 0 and passes.
  line.App().callback([&options] {
    const int asked = options.stop + !options.pages.empty() + !options.checkPages.empty();
    if (asked > 1) throw CLI::ValidationError("--stop, --pages and --check-pages go alone");
  });
  switch (line.Parse(arguments)) {
    case ProgramCommandLine::Result::kRun:
      return options;
    case ProgramCommandLine::Result::kHelp:
    case ProgramCommandLine::Result::kVersion:
      // exitCode keeps its initial kDone here, so asking for help or the version ends as a
      // success.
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
