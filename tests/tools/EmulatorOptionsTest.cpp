// The emulator's command line.
#include "tools/lcd-emulator/core/EmulatorOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// True when the command line is one to run with; else `error` holds what the emulator prints.
bool ParseEmulatorOptions(const std::vector<std::string>& args, EmulatorOptions& options,
                          std::string& error) {
  // The command line writes into the caller's options as it parses, so one struct handed in twice
  // keeps what the first call set.
  auto line = EmulatorCommandLine(options);
  const bool run = line->Parse(args) == ProgramCommandLine::Result::kRun;
  // Text is fetched after Parse whatever the result, so an error string used again holds nothing
  // from an earlier call.
  error = line->Text();
  return run;
}

TEST(EmulatorOptions, Parses) {
  EmulatorOptions o;
  std::string error;
  // With no arguments the defaults show: the control port is the one above the service port, 6061
  // giving 6062.
  ASSERT_TRUE(ParseEmulatorOptions({}, o, error));
  EXPECT_EQ(6061, o.port);
  EXPECT_EQ(6062, ControlPortOf(o));
  EXPECT_TRUE(o.view);
  // Port 0 gives control port 0, not 1: the step of one upwards holds only for a port that was
  // really named. --snapshot-dir has to be here too, because --every-frame is refused without it.
  ASSERT_TRUE(ParseEmulatorOptions(
      {"--port", "0", "--no-view", "--snapshot-dir", "d", "--every-frame", "--lifetime", "60"}, o,
      error));
  EXPECT_EQ(0, o.port);
  EXPECT_EQ(0, ControlPortOf(o));
  EXPECT_FALSE(o.view);
  EXPECT_EQ("d", o.snapshotDir);
  EXPECT_TRUE(o.everyFrame);
  EXPECT_EQ(60, o.lifetimeSeconds);
  // A fresh struct, so that the 0 parsed above plays no part. An explicit control port wins over
  // the derived one, which would be 7001.
  EmulatorOptions p;
  ASSERT_TRUE(ParseEmulatorOptions({"--port", "7000", "--control-port", "9000"}, p, error));
  EXPECT_EQ(9000, ControlPortOf(p));
}

TEST(EmulatorOptions, ParsesTheReel) {
  EmulatorOptions o;
  std::string error;
  ASSERT_TRUE(ParseEmulatorOptions({}, o, error));
  EXPECT_TRUE(o.recordFile.empty());
  // 0 means that no limit was given. It cannot be typed, since --record-limit 0 is refused.
  EXPECT_EQ(0, o.recordLimitKib);
  // 1048576 KiB, which is 1 GiB, is the highest limit accepted; 1048577 is refused. The space in
  // the file name must survive, as each argument is taken whole.
  ASSERT_TRUE(ParseEmulatorOptions({"--record", "a b.png", "--record-limit", "1048576"}, o, error));
  EXPECT_EQ("a b.png", o.recordFile);
  EXPECT_EQ(1048576, o.recordLimitKib);
}

TEST(EmulatorOptions, ParsesTheWebView) {
  EmulatorOptions o;
  std::string error;
  ASSERT_TRUE(ParseEmulatorOptions({}, o, error));
  EXPECT_TRUE(o.web);
  // -1 marks a web port that was not given, which keeps it apart from 0, a value a user may pass.
  EXPECT_EQ(-1, o.webPort);
  // Turning the web view off does not reject or reset a port given beside it; both reach their
  // fields.
  ASSERT_TRUE(ParseEmulatorOptions({"--web-port", "0", "--no-web"}, o, error));
  EXPECT_EQ(0, o.webPort);
  EXPECT_FALSE(o.web);
  // A missing value, one past the top of the range, and text that is no number.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--web-port"}, {"--web-port", "65536"}, {"--web-port", "x"}}) {
    EmulatorOptions p;
    EXPECT_FALSE(ParseEmulatorOptions(args, p, error)) << args.size();
  }
}

// The top of every range is accepted, and one more is refused.
TEST(EmulatorOptions, EveryRangeAcceptsItsTopValue) {
  // The first row needs its explicit control port: 65535 alone is refused, because no port lies
  // above it for the control interface. A year is 365 * 24 * 3600 = 31536000 seconds.
  const struct {
    std::vector<std::string> args;
    bool accepted;
  } cases[] = {
      {{"--port", "65535", "--control-port", "65534"}, true},
      {{"--control-port", "65535"}, true},
      {{"--web-port", "65535"}, true},
      {{"--lifetime", "31536000"}, true},  // a year
      {{"--control-port", "65536"}, false},
      {{"--lifetime", "31536001"}, false},
  };
  for (const auto& c : cases) {
    EmulatorOptions o;
    std::string error;
    EXPECT_EQ(c.accepted, ParseEmulatorOptions(c.args, o, error))
        << testing::PrintToString(c.args) << ": " << error;
  }
  // The table checks only what is accepted. Here the top values must also arrive unchanged, which
  // a 16-bit signed field, for one, could not manage for 65535.
  EmulatorOptions o;
  std::string error;
  ASSERT_TRUE(ParseEmulatorOptions(
      {"--port", "65535", "--control-port", "0", "--web-port", "65535", "--lifetime", "31536000"},
      o, error));
  EXPECT_EQ(65535, o.port);
  EXPECT_EQ(65535, o.webPort);
  EXPECT_EQ(31536000, o.lifetimeSeconds);
}

TEST(EmulatorOptions, ParsesTheNetworkMode) {
  // The three options share one message, so a change of its wording has to be made here once for
  // all three rows.
  const char* const kNeedsWebLan =
      "--web-lan-view-only, --pairing-code-file and --new-pairing-code need --web-lan";
  EmulatorOptions o;
  std::string error;
  ASSERT_TRUE(ParseEmulatorOptions({}, o, error));
  EXPECT_FALSE(o.webLan);
  EXPECT_FALSE(o.newPairingCode);
  ASSERT_TRUE(ParseEmulatorOptions(
      {"--web-lan", "--web-lan-view-only", "--pairing-code-file", "code", "--new-pairing-code"}, o,
      error));
  EXPECT_TRUE(o.webLan);
  EXPECT_TRUE(o.webLanViewOnly);
  EXPECT_EQ("code", o.pairingCodeFile);
  EXPECT_TRUE(o.newPairingCode);
  // The first three rows each lack --web-lan. The fourth has it and fails on the empty file name
  // instead, and the last asks for the web view on the network while turning the view off.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--web-lan-view-only"}, kNeedsWebLan},
      {{"--pairing-code-file", "f"}, kNeedsWebLan},
      {{"--new-pairing-code"}, kNeedsWebLan},
      {{"--web-lan", "--pairing-code-file", ""}, "--pairing-code-file: needs a file"},
      {{"--web-lan", "--no-web"}, "--web-lan needs the web view: leave out --no-web"},
  };
  for (const auto& c : refused) {
    EmulatorOptions p;
    EXPECT_FALSE(ParseEmulatorOptions(c.args, p, error)) << c.args[0];
    // The text holds more than the message, such as the program's name, so only a part of it is
    // matched.
    EXPECT_THAT(error, HasSubstr(c.error));
  }
}

// Leading zeros are decimal, not octal.
TEST(EmulatorOptions, NumbersAreDecimal) {
  EmulatorOptions o;
  std::string error;
  // Read as octal, 010 would be 8 and 0009 would be no number at all.
  ASSERT_TRUE(ParseEmulatorOptions({"--port", "010", "--lifetime", "0009"}, o, error)) << error;
  EXPECT_EQ(10, o.port);
  EXPECT_EQ(9, o.lifetimeSeconds);
  EXPECT_FALSE(ParseEmulatorOptions({"--port", "0x10"}, o, error));
  EXPECT_THAT(error, HasSubstr("--port: '0x10' is not a number from 0 to 65535"));
}

TEST(EmulatorOptions, RefusesWhatItDoesNotKnow) {
  // Some rows are known options used wrongly. --port 65535 is within its range but leaves no port
  // above it for the control interface, --every-frame lacks its --snapshot-dir, and a flag takes
  // no value, not even --no-web=false.
  const std::vector<std::vector<std::string>> cases = {
      {"--port"},
      {"--port", "65536"},
      {"--port", "-1"},
      {"--port", "x"},
      {"--every-frame"},
      {"--snapshot-dir"},
      {"--bogus"},
      {"--port", "65535"},
      {"--record"},
      {"--record", ""},
      {"--record-limit"},
      {"--record-limit", "0"},
      {"--record-limit", "1048577"},
      {"--no-web=false"},
      {"--web-lan=1"},
      {"extra"},
  };
  for (const auto& args : cases) {
    EmulatorOptions o;
    std::string error;
    EXPECT_FALSE(ParseEmulatorOptions(args, o, error)) << args[0];
    // Only the presence of a message is checked, so that no refusal is silent.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
