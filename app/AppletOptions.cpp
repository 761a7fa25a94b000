// Reading the applet's command line with CLI11.
#include "app/AppletOptions.h"

#include <CLI/CLI.hpp>

namespace {

constexpr char kProgram[] = "flightlcd";

// The parser, its options written into `options`.
void Describe(CLI::App& app, AppletOptions&) {
  app.name(kProgram);
  app.description(
      "Shows the flight data that arrives on UDP port 6060 on the LCD service's LCD, on\n"
      "two pages that soft buttons 0 and 1 choose. It has no window.\n");
  app.set_help_flag("-h,--help", "show this text and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + FLIGHTLCD_VERSION,
                       "show the program's version and exit");
  app.footer(
      "Exit status: 0 when done, 1 when the LCD service's client library cannot start,\n"
      "2 for a bad option.");
  app.get_formatter()->label("Usage", "usage");
  app.get_formatter()->label("OPTIONS", "options");
}

}  // namespace

AppletOptions ParseAppletOptions(const std::vector<std::string>& arguments) {
  AppletOptions options;
  CLI::App app;
  Describe(app, options);
  // CLI11 takes a vector of arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    options.run = false;
    options.output = app.help();
  } catch (const CLI::CallForVersion& version) {
    options.run = false;
    options.output = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    options.run = false;
    options.exitCode = AppletOptions::kBadOption;
    options.errors =
        std::string(kProgram) + ": " + error.what() + "\nTry '" + kProgram + " --help'.\n";
  }
  return options;
}
