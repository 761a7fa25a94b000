// Hostile peers of the emulator program's web view: many live pages, a request that trickles in,
// a page that closes; the page and the actions stay available, each with its figure printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "tests/lcdsvc/TestEnvironment.h"
#include "tests/tools/EmulatorProcess.h"
#include "tests/tools/web/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(15);
// The program's limits (docs/emulator.md).
constexpr unsigned kMaxEventStreams = 16;
constexpr unsigned kHostileStreams = 32;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

class WebViewHostileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(emulator.Start({"--web-port", std::to_string(webPort)})); }

  // Median time of a few page requests, each on its own connection; fails the test when one is
  // not answered 200.
  double PageTime() {
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
      const auto start = Clock::now();
      HttpClient client(webPort);
      client.Send("GET", "/", host);
      const std::string answer = client.ReadUntil("</html>");
      times.push_back(Milliseconds(Clock::now() - start));
      EXPECT_EQ(0u, answer.find("HTTP/1.1 200 OK\r\n")) << answer.substr(0, 200);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

  // The answer's first line once the stream's first state came, or whatever came instead.
  static std::string OpenStream(HttpClient& client, const std::string& host) {
    client.Send("GET", "/events", host);
    const std::string answer = client.ReadUntil("event: state");
    return answer.substr(0, answer.find("\r\n"));
  }

  uint16_t webPort = FreeLoopbackPort();
  std::string host = "127.0.0.1:" + std::to_string(webPort);
  EmulatorProcess emulator;
};

TEST_F(WebViewHostileTest, ManyLivePagesLeaveThePageAndTheActionsAvailable) {
  std::vector<std::unique_ptr<HttpClient>> streams;
  unsigned live = 0;
  unsigned refused = 0;
  for (unsigned i = 0; i < kHostileStreams; ++i) {
    streams.push_back(std::make_unique<HttpClient>(webPort));
    const std::string first = OpenStream(*streams.back(), host);
    if (first == "HTTP/1.1 200 OK") ++live;
    if (first == "HTTP/1.1 503 Service Unavailable") ++refused;
  }
  EXPECT_EQ(kMaxEventStreams, live);
  EXPECT_EQ(kHostileStreams - kMaxEventStreams, refused);
  const double page = PageTime();
  HttpClient press(webPort);
  press.Send("POST", "/buttons/2/down", host);
  EXPECT_EQ(0u, press.ReadUntil("\r\n\r\n").find("HTTP/1.1 204 No Content\r\n"));
  EXPECT_NE(std::string::npos, emulator.Control("state").find("buttons=4"));
  std::printf(
      "event streams: %u opened, %u live, %u refused with 503; GET / answered in %.1f ms "
      "(median of 9) and a button pressed while they stay open\n",
      kHostileStreams, live, refused, page);
}

TEST_F(WebViewHostileTest, AClosedPageFreesItsPlaceAtOnce) {
  std::vector<std::unique_ptr<HttpClient>> streams;
  for (unsigned i = 0; i < kMaxEventStreams; ++i) {
    streams.push_back(std::make_unique<HttpClient>(webPort));
    ASSERT_EQ("HTTP/1.1 200 OK", OpenStream(*streams.back(), host));
  }
  HttpClient over(webPort);
  ASSERT_EQ("HTTP/1.1 503 Service Unavailable", OpenStream(over, host));
  streams.pop_back();
  const auto closed = Clock::now();
  // Asks again until a stream is taken, as a page's reconnect would; bounded.
  std::string first;
  while (Clock::now() - closed < kPatience) {
    HttpClient again(webPort);
    first = OpenStream(again, host);
    if (first == "HTTP/1.1 200 OK") break;
  }
  const auto taken = Clock::now();
  ASSERT_EQ("HTTP/1.1 200 OK", first) << "the closed stream's place was never freed";
  std::printf(
      "closed event stream: its place taken again %.1f ms after the close (the "
      "alive event comes every 5 s)\n",
      Milliseconds(taken - closed));
}

TEST_F(WebViewHostileTest, ARequestThatTricklesInIsClosed) {
  HttpClient slow(webPort);
  const auto start = Clock::now();
  slow.Write("GET / HTTP/1.1\r\n");
  // A line a second, each well inside any idle limit; the whole request never comes.
  int lines = 0;
  while (!slow.Closed() && Clock::now() - start < kPatience) {
    slow.Write("X-Line-" + std::to_string(++lines) + ": 1\r\n");
    const auto next = Clock::now() + std::chrono::seconds(1);
    while (!slow.Closed() && Clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  const auto closedAt = Clock::now();
  ASSERT_TRUE(slow.Closed()) << "the trickling request was never closed";
  EXPECT_EQ(0u, slow.ReadUntil().find("HTTP/1.1 408 Request Timeout\r\n"));
  const double page = PageTime();
  std::printf(
      "trickling header: a line a second, closed with 408 after %.2f s and %d lines; "
      "GET / then answered in %.1f ms (median of 9)\n",
      Milliseconds(closedAt - start) / 1000, lines, page);
}

}  // namespace
