// The programs' shared command line: what --help and --version print, the wording of errors and
// the exit statuses.
#include "tools/cli/ProgramCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Result = ProgramCommandLine::Result;
using testing::HasSubstr;

// A small program with a bounded number, a flag and a text that may not be empty. The options
// write into the fields by reference, so a Program must stay where it was constructed.
struct Program {
  int number = 7;
  bool flag = false;
  std::string text;
  ProgramCommandLine line{"prog", "Does one thing.", "Exit status: 0."};

  Program() {
    // WholeNumber is a transform because it may rewrite the text before it is converted, as 010
    // has to become 10; NotEmpty only accepts or refuses, so a check is enough.
    line.App()
        .add_option("--number", number, "a number")
        ->type_name("N")
        ->transform(ProgramCommandLine::WholeNumber(2, 40));
    line.App().add_flag("--flag", flag, "a flag");
    line.App()
        .add_option("--text", text, "some text")
        ->type_name("TEXT")
        ->check(ProgramCommandLine::NotEmpty("some text"));
  }
};

TEST(ProgramCommandLine, EachOutcomeAndWhatItPrints) {
  // 40 is the top of the range and 41 the first number past it. The number of 19 digits does not
  // fit an int, yet must be refused in the same words as 41.
  const struct {
    std::vector<std::string> arguments;
    Result result;
    const char* text;  // the whole text, or for help a part of it
  } cases[] = {
      {{}, Result::kRun, ""},
      {{"--number", "40", "--flag", "--text=a b"}, Result::kRun, ""},
      {{"--version"}, Result::kVersion, "prog " FLIGHTLCD_VERSION "\n"},
      {{"--help"}, Result::kHelp, "Does one thing.\nUsage: prog [OPTIONS]\n"},
      {{"-h"}, Result::kHelp, "  --number N              a number\n"},
      {{"--bogus"},
       Result::kError,
       "prog: The following argument was not expected: --bogus\nTry 'prog --help'.\n"},
      {{"--number"}, Result::kError, "prog: --number: 1 required N missing\nTry 'prog --help'.\n"},
      {{"--number", "41"},
       Result::kError,
       "prog: --number: '41' is not a number from 2 to 40\nTry 'prog --help'.\n"},
      {{"--number", "+3"},
       Result::kError,
       "prog: --number: '+3' is not a number from 2 to 40\nTry 'prog --help'.\n"},
      {{"--number", "1234567890123456789"},
       Result::kError,
       "prog: --number: '1234567890123456789' is not a number from 2 to 40\n"
       "Try 'prog --help'.\n"},
      {{"--text", ""}, Result::kError, "prog: --text: needs some text\nTry 'prog --help'.\n"},
      {{"--flag=false"},
       Result::kError,
       "prog: flag was given a disallowed flag override\nTry 'prog --help'.\n"},
  };
  for (const auto& c : cases) {
    // A new program for each row, so no value or text is carried over.
    Program program;
    EXPECT_EQ(c.result, program.line.Parse(c.arguments)) << testing::PrintToString(c.arguments);
    if (c.result == Result::kHelp) {
      EXPECT_THAT(program.line.Text(), HasSubstr(c.text));
      // The closing text given to the constructor must stand on a line of its own.
      EXPECT_THAT(program.line.Text(), HasSubstr("\nExit status: 0.\n"));
    } else {
      EXPECT_EQ(c.text, program.line.Text());
    }
  }
}

TEST(ProgramCommandLine, ValuesReachTheirFieldsInDecimal) {
  Program program;
  // The number starts at 7, so 10 can only come from the argument; read as octal it would be 8.
  ASSERT_EQ(Result::kRun, program.line.Parse({"--number", "010", "--flag", "--text", "x"}));
  EXPECT_EQ(10, program.number);
  EXPECT_TRUE(program.flag);
  EXPECT_EQ("x", program.text);
}

TEST(ProgramCommandLine, ExitStatusOfEachOutcome) {
  // Here argv[0] is the program's name, which Parse is not given. -1 means go on and run; the
  // others are statuses to exit with. The 1 in --number 1 lies just below the range.
  const struct {
    std::vector<const char*> argv;
    int status;
  } cases[] = {
      {{"prog"}, -1},          {{"prog", "--flag"}, -1},       {{"prog", "--version"}, 0},
      {{"prog", "--help"}, 0}, {{"prog", "--number", "1"}, 2}, {{"prog", "stray"}, 2},
  };
  for (const auto& c : cases) {
    Program program;
    // ParseOrExit returns the status instead of ending the process, so both streams can be
    // collected around it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = program.line.ParseOrExit(static_cast<int>(c.argv.size()), c.argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.status, status) << c.argv.back();
    // Help and version go to standard output, errors to standard error.
    EXPECT_EQ(c.status == 0, !out.empty()) << c.argv.back();
    // Both comparisons work in both directions, so a run that goes on, with -1, must leave both
    // streams empty.
    EXPECT_EQ(c.status == 2, !err.empty()) << c.argv.back();
  }
}

}  // namespace
