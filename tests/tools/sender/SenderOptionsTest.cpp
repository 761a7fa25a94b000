// The sender's options: defaults, both spellings of a value, and a clear error for each fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/telemetry-sender/SenderOptions.h"

namespace {

using Result = ProgramCommandLine::Result;

// What one parse gives back: the verdict, the options as the parse left them, and the text for the
// user.
struct Parsed {
  Result result;
  SenderOptions options;
  std::string error;  // the message after "telemetry-sender: "
};

// Parses the arguments, given without the program name, as the sender would. The command line is
// built over parsed.options and fills it in place, so the options are read from the struct after
// Parse has run.
Parsed Parse(const std::vector<std::string>& arguments) {
  Parsed parsed{};
  auto line = SenderCommandLine(parsed.options);
  parsed.result = line->Parse(arguments);
  parsed.error = line->Text();
  const std::string name = "telemetry-sender: ";
  // rfind from position 0 can match only at the start, so this is a "starts with" test. A text
  // without the program's name in front is kept whole.
  if (parsed.error.rfind(name, 0) == 0) parsed.error.erase(0, name.size());
  return parsed;
}

// With no arguments the parse must still end in kRun, so no option is required. A count of 0
// stands for sending without end.
TEST(SenderOptions, DefaultsSendTheSyntheticFlightToPort6060WithoutEnd) {
  Parsed parsed = Parse({});
  ASSERT_EQ(parsed.result, Result::kRun);
  EXPECT_EQ(parsed.options.address, "127.0.0.1");
  EXPECT_EQ(parsed.options.port, 6060);
  EXPECT_EQ(parsed.options.rate, 10);
  EXPECT_EQ(parsed.options.count, 0u);
  EXPECT_EQ(parsed.options.file, "");
  EXPECT_FALSE(parsed.options.print);
}

// Mixes the two spellings in one command line, so that neither disturbs the option after it.
// --print is a flag and takes no value. The rate 2.5 is exact in binary, so it can be compared
// with EXPECT_EQ.
TEST(SenderOptions, ValuesFollowTheirOptionOrAnEqualsSign) {
  Parsed parsed = Parse({"--address", "127.0.0.2", "--port=7070", "--rate", "2.5", "--count=12",
                         "--file", "flight.txt", "--print"});
  ASSERT_EQ(parsed.result, Result::kRun) << parsed.error;
  EXPECT_EQ(parsed.options.address, "127.0.0.2");
  EXPECT_EQ(parsed.options.port, 7070);
  EXPECT_EQ(parsed.options.rate, 2.5);
  EXPECT_EQ(parsed.options.count, 12u);
  EXPECT_EQ(parsed.options.file, "flight.txt");
  EXPECT_TRUE(parsed.options.print);
}

// The outermost values still taken; EachFaultIsNamed holds their neighbours just outside, such as
// port 65536 beside 65535. The largest count is 2^64 - 1, the top of an unsigned 64-bit number.
TEST(SenderOptions, LimitsOfEachValueAreAccepted) {
  struct Case {
    std::vector<std::string> arguments;
  };
  // Each element names Case because a range-for over a bare brace list needs elements of one known
  // type.
  for (const Case& c :
       {Case{{"--port", "1"}}, Case{{"--port", "65535"}}, Case{{"--rate", "0.01"}},
        Case{{"--rate", "1000"}}, Case{{"--rate", ".5"}}, Case{{"--count", "0"}},
        Case{{"--count", "18446744073709551615"}}, Case{{"--address", "0.0.0.0"}}}) {
    Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.result, Result::kRun)
        << c.arguments[0] << " " << c.arguments[1] << ": " << parsed.error;
  }
}

// Leading zeros are decimal, not octal.
TEST(SenderOptions, NumbersAreDecimal) {
  // Read as octal, 010 would give 8 for both values instead of 10.
  Parsed parsed = Parse({"--port", "010", "--count", "0010"});
  ASSERT_EQ(parsed.result, Result::kRun) << parsed.error;
  EXPECT_EQ(parsed.options.port, 10);
  EXPECT_EQ(parsed.options.count, 10u);
}

// A repeated option is no fault: the second value replaces the first.
TEST(SenderOptions, LaterOptionWins) {
  Parsed parsed = Parse({"--port", "7000", "--port", "7001"});
  ASSERT_EQ(parsed.result, Result::kRun);
  EXPECT_EQ(parsed.options.port, 7001);
}

// Help also wins over an unknown option that comes after it, where --bogus alone would be an
// error.
TEST(SenderOptions, HelpStopsParsing) {
  EXPECT_EQ(Parse({"--help"}).result, Result::kHelp);
  EXPECT_EQ(Parse({"-h"}).result, Result::kHelp);
  EXPECT_EQ(Parse({"--port", "7000", "--help", "--bogus"}).result, Result::kHelp);
}

TEST(SenderOptions, EachFaultIsNamed) {
  struct Case {
    std::vector<std::string> arguments;
    // Only the beginning of the expected message, without the program's name.
    const char* error;
  };
  // The first bad value of an option spells out the accepted range, and later rows stop at "is
  // not" to avoid repeating it.
  const Case cases[] = {
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"--bogus=1"}, "The following argument was not expected: --bogus=1"},
      {{"-p", "6060"}, "The following arguments were not expected: 6060 -p"},
      {{"6060"}, "The following argument was not expected: 6060"},
      {{"--port"}, "--port: 1 required N missing"},
      {{"--rate", "5", "--file"}, "--file: 1 required PATH missing"},
      {{"--help=yes"}, "help was given a disallowed flag override"},
      {{"--print=1"}, "print was given a disallowed flag override"},
      {{"--port", "0"}, "--port: '0' is not a number from 1 to 65535"},
      {{"--port", "65536"}, "--port: '65536' is not"},
      {{"--port", "-1"}, "--port: '-1' is not"},
      {{"--port", "60 60"}, "--port: '60 60' is not"},
      {{"--port", "0x10"}, "--port: '0x10' is not"},
      {{"--port="}, "--port: 1 required N missing"},
      {{"--rate", "0"}, "--rate: '0' is not a rate from 0.01 to 1000 datagrams per second"},
      {{"--rate", "0.001"}, "--rate: '0.001' is not"},
      {{"--rate", "1000.5"}, "--rate: '1000.5' is not"},
      {{"--rate", "-5"}, "--rate: '-5' is not"},
      {{"--rate", "fast"}, "--rate: 'fast' is not"},
      {{"--rate", "inf"}, "--rate: 'inf' is not"},
      {{"--rate", "nan"}, "--rate: 'nan' is not"},
      {{"--rate", "1e2"}, "--rate: '1e2' is not"},
      {{"--rate", "5,5"}, "--rate: '5,5' is not"},
      {{"--rate", "1.2.3"}, "--rate: '1.2.3' is not"},
      {{"--rate", "."}, "--rate: '.' is not"},
      {{"--count", "-1"}, "--count: '-1' is not a whole number of datagrams, 0 for without end"},
      {{"--count", "2.5"}, "--count: '2.5' is not"},
      {{"--count", "18446744073709551616"}, "--count: '18446744073709551616' is not"},
      {{"--address", "localhost"},
       "--address: 'localhost' is not an IPv4 address such as 127.0.0.1"},
      {{"--address", "127.0.0.256"}, "--address: '127.0.0.256' is not"},
      {{"--address", "::1"}, "--address: '::1' is not"},
      {{"--address", ""}, "--address: '' is not"},
      {{"--file", ""}, "--file: needs the path of a recorded flight"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.result, Result::kError) << c.error;
    // Compares the start only, so whatever the message adds after the expected words does not
    // matter.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << "got: " << parsed.error;
  }
}

}  // namespace
