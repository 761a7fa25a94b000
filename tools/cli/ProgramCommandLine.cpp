// Reading a program's command line through CLI11, and the one layout of the help texts.
#include "tools/cli/ProgramCommandLine.h"

#include <algorithm>
#include <cstdio>

namespace {

// Options and their values fit in this column; their descriptions follow it, broken by hand
// into lines that end before column 80.
constexpr std::size_t kOptionColumn = 26;

}  // namespace

ProgramCommandLine::ProgramCommandLine(const std::string& program, const std::string& description,
                                       const std::string& footer)
    : app_(description, program), program_(program) {
  // A flag takes no value: --no-web=false would read as --no-web.
  app_.option_defaults()->disable_flag_override();
  // An option given twice takes the later value, as a script that adds to a command line expects.
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_.set_help_flag("-h,--help", "show this text and exit");
  app_.set_version_flag("--version", program + " " + FLIGHTLCD_VERSION,
                        "show the program's version and exit");
  app_.footer(footer);
  app_.get_formatter()->column_width(kOptionColumn);
}

ProgramCommandLine::Result ProgramCommandLine::Parse(std::vector<std::string> arguments) {
  // CLI11 takes its arguments last first.
  std::reverse(arguments.begin(), arguments.end());
  text_.clear();
  try {
    app_.parse(arguments);
    return Result::kRun;
  } catch (const CLI::CallForHelp&) {
    text_ = app_.help();
    return Result::kHelp;
  } catch (const CLI::CallForVersion& version) {
    text_ = std::string(version.what()) + "\n";
    return Result::kVersion;
  } catch (const CLI::ParseError& error) {
    text_ = ErrorText(program_, error.what());
    return Result::kError;
  }
}

int ProgramCommandLine::ParseOrExit(int argc, const char* const* argv) {
  switch (Parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
    case Result::kRun:
      return -1;
    case Result::kHelp:
    case Result::kVersion:
      std::fputs(text_.c_str(), stdout);
      return 0;
    case Result::kError:
      break;
  }
  std::fputs(text_.c_str(), stderr);
  return 2;
}

CLI::Validator ProgramCommandLine::WholeNumber(long long low, long long high) {
  const std::string range = "a number from " + std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        // Eighteen digits stay below the largest long long.
        const bool digits = !text.empty() && text.size() <= 18 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        const long long value = digits ? std::stoll(text) : -1;
        if (!digits || value < low || value > high) return "'" + text + "' is not " + range;
        text = std::to_string(value);
        return "";
      },
      "");  // no description: the help's own words give the range
}

CLI::Validator ProgramCommandLine::NotEmpty(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string { return text.empty() ? "needs " + what : ""; }, "");
}

std::string ProgramCommandLine::ErrorText(const std::string& program, const std::string& message) {
  return program + ": " + message + "\nTry '" + program + " --help'.\n";
}
