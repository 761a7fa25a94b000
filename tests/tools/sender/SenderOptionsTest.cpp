// The sender's options: defaults, both spellings of a value, and a clear error for each fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/telemetry-sender/SenderOptions.h"

namespace {

struct Parsed {
  ParseResult result;
  SenderOptions options;
  std::string error;
};

Parsed Parse(std::vector<const char*> arguments) {
  // The parser receives the arguments as main does, with the program's name first. Unlike main's
  // array, this one has no null pointer after the last argument, so the parser must stop at the
  // count.
  arguments.insert(arguments.begin(), "telemetry-sender");
  // The braces give the options their own defaults, which the first test reads back after parsing
  // an empty command line.
  Parsed parsed{};
  parsed.result = ParseSenderOptions(static_cast<int>(arguments.size()), arguments.data(),
                                     parsed.options, parsed.error);
  return parsed;
}

TEST(SenderOptions, DefaultsSendTheSyntheticFlightToPort6060WithoutEnd) {
  Parsed parsed = Parse({});
  ASSERT_EQ(parsed.result, ParseResult::kRun);
  EXPECT_EQ(parsed.options.address, "127.0.0.1");
  EXPECT_EQ(parsed.options.port, 6060);
  EXPECT_EQ(parsed.options.rate, 10);
  // A count of 0 means sending without end, which is why --count 0 is accepted as a value below.
  EXPECT_EQ(parsed.options.count, 0u);
  EXPECT_EQ(parsed.options.file, "");
  EXPECT_FALSE(parsed.options.print);
}

TEST(SenderOptions, ValuesFollowTheirOptionOrAnEqualsSign) {
  // Mixes both spellings in one command line. A value taken from the wrong place would also upset
  // the option after it. --print is a plain flag and takes no value.
  Parsed parsed = Parse({"--address", "127.0.0.2", "--port=7070", "--rate", "2.5", "--count=12",
                         "--file", "flight.txt", "--print"});
  ASSERT_EQ(parsed.result, ParseResult::kRun) << parsed.error;
  EXPECT_EQ(parsed.options.address, "127.0.0.2");
  EXPECT_EQ(parsed.options.port, 7070);
  EXPECT_EQ(parsed.options.rate, 2.5);
  EXPECT_EQ(parsed.options.count, 12u);
  EXPECT_EQ(parsed.options.file, "flight.txt");
  EXPECT_TRUE(parsed.options.print);
}

TEST(SenderOptions, LimitsOfEachValueAreAccepted) {
  struct Case {
    std::vector<const char*> arguments;
  };
  // Each case needs exactly an option and a value, because the failure message reads both.
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit count; one more is refused in the fault
  // cases. The rate .5 shows that the digit before the point may be left out.
  for (const Case& c :
       {Case{{"--port", "1"}}, Case{{"--port", "65535"}}, Case{{"--rate", "0.01"}},
        Case{{"--rate", "1000"}}, Case{{"--rate", ".5"}}, Case{{"--count", "0"}},
        Case{{"--count", "18446744073709551615"}}, Case{{"--address", "0.0.0.0"}}}) {
    Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.result, ParseResult::kRun)
        << c.arguments[0] << " " << c.arguments[1] << ": " << parsed.error;
  }
}

TEST(SenderOptions, LaterOptionWins) {
  Parsed parsed = Parse({"--port", "7000", "--port", "7001"});
  ASSERT_EQ(parsed.result, ParseResult::kRun);
  EXPECT_EQ(parsed.options.port, 7001);
}

TEST(SenderOptions, HelpStopsParsing) {
  EXPECT_EQ(Parse({"--help"}).result, ParseResult::kHelp);
  EXPECT_EQ(Parse({"-h"}).result, ParseResult::kHelp);
  // --bogus would be an error by itself, so getting kHelp shows that nothing after --help is
  // examined.
  EXPECT_EQ(Parse({"--port", "7000", "--help", "--bogus"}).result, ParseResult::kHelp);
}

TEST(SenderOptions, EachFaultIsNamed) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  // An option's name ends at the equals sign, so --bogus=1 is reported as --bogus. Writing --port=
  // gives an empty value, which is a bad value, while --port at the end has none and needs one.
  // Rates take only digits and one point: 1e2, inf and nan are refused although C's strtod reads
  // them, and a lone point has no digit. For each option that takes a value, the first bad value
  // also checks the explanation of what was expected, and the later ones leave it out.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-p", "6060"}, "unknown option '-p'"},
      {{"6060"}, "unexpected argument '6060'"},
      {{"--port"}, "option --port needs a value"},
      {{"--rate", "5", "--file"}, "option --file needs a value"},
      {{"--help=yes"}, "option --help takes no value"},
      {{"--print=1"}, "option --print takes no value"},
      {{"--port", "0"}, "bad value '0' for --port: expected a port number from 1 to 65535"},
      {{"--port", "65536"}, "bad value '65536' for --port"},
      {{"--port", "-1"}, "bad value '-1' for --port"},
      {{"--port", "60 60"}, "bad value '60 60' for --port"},
      {{"--port", "0x10"}, "bad value '0x10' for --port"},
      {{"--port="}, "bad value '' for --port"},
      {{"--rate", "0"},
       "bad value '0' for --rate: expected datagrams per second, from 0.01 to 1000"},
      {{"--rate", "0.001"}, "bad value '0.001' for --rate"},
      {{"--rate", "1000.5"}, "bad value '1000.5' for --rate"},
      {{"--rate", "-5"}, "bad value '-5' for --rate"},
      {{"--rate", "fast"}, "bad value 'fast' for --rate"},
      {{"--rate", "inf"}, "bad value 'inf' for --rate"},
      {{"--rate", "nan"}, "bad value 'nan' for --rate"},
      {{"--rate", "1e2"}, "bad value '1e2' for --rate"},
      {{"--rate", "5,5"}, "bad value '5,5' for --rate"},
      {{"--rate", "1.2.3"}, "bad value '1.2.3' for --rate"},
      {{"--rate", "."}, "bad value '.' for --rate"},
      {{"--count", "-1"}, "bad value '-1' for --count: expected a whole number of datagrams"},
      {{"--count", "2.5"}, "bad value '2.5' for --count"},
      {{"--count", "18446744073709551616"}, "bad value '18446744073709551616' for --count"},
      {{"--address", "localhost"},
       "bad value 'localhost' for --address: expected an IPv4 address such as 127.0.0.1"},
      {{"--address", "127.0.0.256"}, "bad value '127.0.0.256' for --address"},
      {{"--address", "::1"}, "bad value '::1' for --address"},
      {{"--address", ""}, "bad value '' for --address"},
      {{"--file", ""}, "bad value '' for --file: expected the path of a recorded flight"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.result, ParseResult::kError) << c.error;
    // Compares only the beginning, which lets the cases above omit the explanation. A text that
    // appeared later in the message would not pass.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << "got: " << parsed.error;
  }
}

}  // namespace
