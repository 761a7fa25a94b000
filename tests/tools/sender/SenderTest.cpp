// The sender as run from its command line: datagrams over real UDP, replay, print, exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/DecodeDatagram.h"
#include "app/TelemetryReceiver.h"
#include "lcdsvc/SocketApi.h"
#include "tools/telemetry-sender/DatagramWriter.h"
#include "tools/telemetry-sender/RecordedFlight.h"
#include "tools/telemetry-sender/Sender.h"
#include "tools/telemetry-sender/SyntheticFlight.h"

namespace {

// A UDP socket of the test's own on a free loopback port, which the sender is pointed at.
class TestReceiver {
 public:
  TestReceiver() {
    StartSockets();
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    SocketLength length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = std::to_string(ntohs(address.sin_port));
  }
  ~TestReceiver() { CloseSocket(socket_); }

  const char* Port() const { return port_.c_str(); }

  // The next datagram, or "(none)" when nothing comes within a few seconds.
  std::string Receive() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval limit{5, 0};
    if (select(static_cast<int>(socket_) + 1, &readable, nullptr, nullptr, &limit) != 1) {
      return "(none)";
    }
    char buffer[2048];
    sockaddr_in from{};
    SocketLength length = sizeof from;
    int n = ReceiveDatagram(socket_, buffer, sizeof buffer, &from, &length);
    return n < 0 ? "(failed)" : std::string(buffer, static_cast<std::size_t>(n));
  }

  // Whether anything beyond what was received is waiting, right now.
  bool HasMore() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval now{0, 0};
    return select(static_cast<int>(socket_) + 1, &readable, nullptr, nullptr, &now) == 1;
  }

 private:
  SocketHandle socket_ = kInvalidSocket;
  std::string port_;
};

// The test output as it was before any test captured it, for a message that must be seen.
#ifdef _WIN32
std::FILE* const kTestOutput = _fdopen(_dup(_fileno(stdout)), "w");
#else
std::FILE* const kTestOutput = fdopen(dup(fileno(stdout)), "w");
#endif

// The sender run in this process as its command line would run it. No run here takes a second,
// and a run that goes on cannot be stopped from outside, so one that has not ended within 20 s
// ends the test program with a line saying which run it waited for.
int RunSender(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "telemetry-sender");
  auto code = std::make_shared<std::promise<int>>();
  std::future<int> ended = code->get_future();
  std::thread([arguments, code] {
    code->set_value(SenderMain(static_cast<int>(arguments.size()), arguments.data()));
  }).detach();
  if (ended.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fflush(stdout);
    std::fputs("\nwaited 20 s for this run of the sender to end:", kTestOutput);
    for (const char* argument : arguments) std::fprintf(kTestOutput, " %s", argument);
    std::fputs("\n", kTestOutput);
    std::fflush(kTestOutput);
    std::_Exit(1);
  }
  return ended.get();
}

// Names of this run's own, so that runs side by side (both trees, other worktrees) never remove
// each other's files.
std::string TempPath(const std::string& name) {
  static const std::string run = std::to_string(std::random_device()());
  return testing::TempDir() + "sender-" + run + "-" + name;
}

std::string WriteFile(const std::string& name, const std::string& contents) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

TEST(Sender, SendsTheSyntheticFlightAtItsRate) {
  TestReceiver receiver;
  ASSERT_EQ(RunSender({"--port", receiver.Port(), "--rate", "200", "--count", "4"}), 0);
  for (int i = 0; i < 4; ++i) {
    std::string datagram = receiver.Receive();
    EXPECT_EQ(datagram, WriteDatagram(SyntheticFlightAt(i / 200.0))) << "datagram " << i;
    TelemetryRecord record;
    EXPECT_EQ(DecodeDatagram(datagram.c_str(), record), kTelemetryFieldCount);
  }
  EXPECT_FALSE(receiver.HasMore());
}

TEST(Sender, LoopsTheSyntheticFlight) {
  TestReceiver receiver;
  // At 0.01 per second each datagram is 100 s of flight later; the seventh is 30 s into the
  // next round.
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunSender({"--port", receiver.Port(), "--rate", "0.01", "--count", "7", "--print"}), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  std::string expected;
  for (double t : {0.0, 100.0, 200.0, 300.0, 400.0, 500.0, 30.0}) {
    expected += WriteDatagram(SyntheticFlightAt(t));
  }
  EXPECT_EQ(printed, expected);
  EXPECT_FALSE(receiver.HasMore()) << "--print must send nothing";
}

TEST(Sender, ReplaysAFileLineByLineAndLoops) {
  std::string path = WriteFile("replay.txt", "first line\r\n\nsecond line\nthird");
  TestReceiver receiver;
  ASSERT_EQ(RunSender({"--port", receiver.Port(), "--rate", "1000", "--count", "5", "--file",
                       path.c_str()}),
            0);
  for (const char* expected :
       {"first line\n", "second line\n", "third\n", "first line\n", "second line\n"}) {
    EXPECT_EQ(receiver.Receive(), expected);
  }
  EXPECT_FALSE(receiver.HasMore());
  std::remove(path.c_str());
}

TEST(Sender, KeepsItsRate) {
  TestReceiver receiver;
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunSender({"--port", receiver.Port(), "--rate", "20", "--count", "3"}), 0);
  // Two intervals of 50 ms at least; a busy machine can only make it longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  for (int i = 0; i < 3; ++i) EXPECT_NE(receiver.Receive(), "(none)");
}

TEST(Sender, HelpPrintsUsageAndSucceeds) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunSender({"--help"}), 0);
  std::string usage = testing::internal::GetCapturedStdout();
  EXPECT_NE(usage.find("\nUsage: telemetry-sender [OPTIONS]\n"), std::string::npos) << usage;
  for (const char* option : {"--address", "--port", "--rate", "--count", "--file", "--print"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(Sender, FaultsEndWithCodeTwoAndAMessage) {
  std::string empty = WriteFile("empty.txt", "\n\r\n\n");
  std::string tooLong =
      WriteFile("long.txt", "ok\n" + std::string(TelemetryReceiver::kLargestDatagram, 'x') + "\n");
  std::string longest =
      WriteFile("longest.txt", std::string(TelemetryReceiver::kLargestDatagram - 1, 'x') + "\n");
  std::string missing = TempPath("missing.txt");
  std::string huge = TempPath("huge.txt");
  std::ofstream(huge, std::ios::binary) << "ok\n";
  std::filesystem::resize_file(huge, RecordedFlight::kMaxFileBytes + 1);
  struct Case {
    std::vector<const char*> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"},
       "telemetry-sender: The following argument was not expected: --bogus\n"
       "Try 'telemetry-sender --help'.\n"},
      {{"--rate", "0"}, "telemetry-sender: --rate: '0' is not a rate"},
      {{"--file", missing.c_str()}, "telemetry-sender: cannot open '" + missing + "'"},
      {{"--file", empty.c_str()}, "telemetry-sender: '" + empty + "' holds no datagram lines\n"},
      {{"--file", tooLong.c_str()},
       "telemetry-sender: " + tooLong +
           ":2: a datagram of 1516 bytes; the applet takes at most 1515\n"},
      {{"--file", huge.c_str()},
       "telemetry-sender: '" + huge +
           "' is larger than 64 MiB, the most a recorded flight may be\n"},
#ifndef _WIN32
      {{"--file", "/dev/zero"},
       "telemetry-sender: '/dev/zero' is larger than 64 MiB, the most a recorded flight may be\n"},
#endif
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int code = RunSender(c.arguments);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2) << c.message;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << "got: " << message;
  }
  // The longest line that still fits is sent.
  TestReceiver receiver;
  EXPECT_EQ(RunSender({"--port", receiver.Port(), "--count", "1", "--file", longest.c_str()}), 0);
  EXPECT_EQ(receiver.Receive().size(),
            static_cast<std::size_t>(TelemetryReceiver::kLargestDatagram));
  for (const std::string& path : {empty, tooLong, longest, huge}) std::remove(path.c_str());
}

TEST(Sender, CommittedSampleIsAWholeWellFormedFlight) {
  std::ifstream sample(FLIGHTLCD_SAMPLE_FLIGHT, std::ios::binary);
  ASSERT_TRUE(sample) << FLIGHTLCD_SAMPLE_FLIGHT;
  std::vector<TelemetryRecord> records;
  for (std::string line; std::getline(sample, line);) {
    line += '\n';
    ASSERT_LE(line.size(), static_cast<std::size_t>(TelemetryReceiver::kLargestDatagram));
    records.emplace_back();
    ASSERT_EQ(DecodeDatagram(line.c_str(), records.back()), kTelemetryFieldCount) << line;
  }
  ASSERT_GE(records.size(), 200u);
  EXPECT_GT(records.front().tki, 2000);
  EXPECT_LT(records.back().tki, 2000);
  float highest = 0;
  for (const TelemetryRecord& r : records) highest = std::max(highest, r.asl);
  EXPECT_GT(highest, 2900);
}

}  // namespace
