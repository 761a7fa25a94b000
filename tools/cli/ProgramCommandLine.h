// A program's command line read through CLI11, in the layout and wording all our programs share.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

class ProgramCommandLine {
 public:
  enum class Result { kRun, kHelp, kVersion, kError };

  // `description` opens the help text, `footer` (the exit statuses, say) ends it. --help (also
  // -h) and --version are there from the start.
  ProgramCommandLine(const std::string& program, const std::string& description,
                     const std::string& footer = "");
  ProgramCommandLine(const ProgramCommandLine&) = delete;
  ProgramCommandLine& operator=(const ProgramCommandLine&) = delete;

  // Where the program adds its options. A check of several options together goes into
  // App().callback() and throws CLI::ValidationError with the message to print.
  CLI::App& App() { return app_; }

  // Parses the arguments that follow the program's name. After kHelp and kVersion Text() is what
  // to print on standard output, after kError the message for standard error.
  Result Parse(std::vector<std::string> arguments);
  const std::string& Text() const { return text_; }
  // The help text, as --help prints it.
  std::string Help() const { return app_.help(); }

  // Parses argv and prints what Parse gives to print: -1 for a program that is to run, else the
  // status to exit with (0 after help or version, 2 after a bad command line).
  int ParseOrExit(int argc, const char* const* argv);

  // A value of whole decimal digits from `low` to `high`: no sign, no base prefix, no space. Give
  // it to transform(), not check(): it writes the number back without leading zeros, which CLI11
  // would read as octal.
  static CLI::Validator WholeNumber(long long low, long long high);
  // A value that is not empty, `what` saying what it names ("a file").
  static CLI::Validator NotEmpty(const std::string& what);

  // The "PROGRAM: ..." line and its hint, as a bad command line prints them.
  static std::string ErrorText(const std::string& program, const std::string& message);

 private:
  CLI::App app_;
  std::string program_;
  std::string text_;
};
