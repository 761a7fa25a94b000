// The applet's command line: what runs, what only prints, and what is refused.
#include "app/AppletOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty argument list is the plain start: run is set and stop is not. Output and errors are
// joined so that one comparison shows both to be empty.
TEST(AppletOptionsTest, NoArgumentsRunsTheApplet) {
  const AppletOptions options = ParseAppletOptions({});
  EXPECT_TRUE(options.run);
  EXPECT_FALSE(options.stop);
  EXPECT_EQ("", options.output + options.errors);
}

// run stays true beside stop, so run alone does not mean a plain start: a caller has to look at
// stop as well.
TEST(AppletOptionsTest, StopRunsToEndTheRunningApplet) {
  const AppletOptions options = ParseAppletOptions({"--stop"});
  EXPECT_TRUE(options.run);
  EXPECT_TRUE(options.stop);
}

// Help wins over whatever comes before it, even an option that would be refused alone:
// "--no-such-option" followed by "--help" ends with kDone and an empty error text.
TEST(AppletOptionsTest, HelpAndVersionPrintOnStandardOutputAndStartNothing) {
  const struct {
    std::vector<std::string> arguments;
    std::string starts;
  } kCases[] = {
      {{"--help"}, "Shows the flight data"},
      {{"-h"}, "Shows the flight data"},
      {{"--stop", "--help"}, "Shows the flight data"},
      {{"--no-such-option", "--help"}, "Shows the flight data"},
      {{"--version"}, std::string("flightlcd ") + FLIGHTLCD_VERSION + "\n"},
  };
  for (const auto& c : kCases) {
    const AppletOptions options = ParseAppletOptions(c.arguments);
    EXPECT_FALSE(options.run) << c.arguments[0];
    EXPECT_EQ(AppletOptions::kDone, options.exitCode) << c.arguments[0];
    // rfind with position 0 can match only at the start, so this is a prefix test: 0 on a match,
    // npos otherwise.
    EXPECT_EQ(0u, options.output.rfind(c.starts, 0)) << options.output;
    EXPECT_EQ("", options.errors);
  }
  const std::string help = ParseAppletOptions({"--help"}).output;
  for (const char* word : {"Usage: flightlcd [OPTIONS]", "--stop", "--version", "Exit status:"}) {
    EXPECT_NE(std::string::npos, help.find(word)) << word << " not in\n" << help;
  }
}

// The value may follow as an argument of its own or after an equals sign. Spaces and backslashes
// in the path come through unchanged.
TEST(AppletOptionsTest, APageFileToShowOrToCheckIsTakenAsGiven) {
  const AppletOptions shown = ParseAppletOptions({"--pages", "C:\\My pages\\jet.toml"});
  EXPECT_TRUE(shown.run);
  EXPECT_EQ("C:\\My pages\\jet.toml", shown.pages);
  EXPECT_EQ("", shown.checkPages);
  const AppletOptions checked = ParseAppletOptions({"--check-pages=glider.toml"});
  EXPECT_TRUE(checked.run);
  EXPECT_EQ("glider.toml", checked.checkPages);
  EXPECT_NE(std::string::npos, ParseAppletOptions({"--help"}).output.find("--pages FILE"));
}

// Besides unknown options and stray words, this covers a value given to an option that takes none,
// a value that is absent or empty, and --check-pages combined with --stop.
TEST(AppletOptionsTest, ABadCommandLineIsRefusedNamingWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    std::string names;
  } kCases[] = {
      {{"--stpo"}, "--stpo"},
      {{"flight.txt"}, "flight.txt"},
      {{"-x"}, "-x"},
      {{"--stop=later"}, "stop"},
      {{"--pages"}, "--pages"},
      {{"--check-pages"}, "--check-pages"},
      {{"--pages", ""}, "--pages"},
      {{"--check-pages", "a.toml", "--stop"}, "--check-pages"},
  };
  for (const auto& c : kCases) {
    const AppletOptions options = ParseAppletOptions(c.arguments);
    EXPECT_FALSE(options.run) << c.names;
    EXPECT_EQ(AppletOptions::kBadOption, options.exitCode) << c.names;
    EXPECT_EQ("", options.output);
    EXPECT_EQ(0u, options.errors.rfind("flightlcd: ", 0)) << options.errors;
    // The fragment may stand anywhere in the message, so the wording around it can change as long
    // as the culprit is still named.
    EXPECT_NE(std::string::npos, options.errors.find(c.names)) << options.errors;
    EXPECT_NE(std::string::npos, options.errors.find("Try 'flightlcd --help'.")) << options.errors;
  }
}

}  // namespace
