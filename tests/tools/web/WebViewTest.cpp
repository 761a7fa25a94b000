// The web view's server over real loopback sockets: answers, the Host check, the live events.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/tools/IoThread.h"
#include "tests/tools/web/HttpClient.h"
#include "tools/lcd-emulator/web/WebView.h"

namespace {

using Clock = std::chrono::steady_clock;
// Upper bound for Eventually. A wait that succeeds ends as soon as its condition holds, so a
// generous value costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(5);

// Runs a view on a port of its own for each test. The server's work happens on the I/O thread,
// while the test's thread plays the browser through HttpClient and looks at core to see what a
// request really changed.
class WebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The lambda writes to the local error string and the port is read right after, so SetUp
    // relies on Do returning only once the lambda has run. A failed ASSERT leaves just the lambda,
    // not SetUp.
    thread.Do([&] {
      // Port 0 lets the system pick a free port, so host can be put together only after Listen.
      // Listen has to come before Start, which has nothing to serve otherwise.
      ASSERT_TRUE(view.Listen(0, false, error)) << error;
      ASSERT_TRUE(view.Start(error)) << error;
    });
    host = "127.0.0.1:" + std::to_string(view.Port());
  }

  void TearDown() override {
    // The I/O thread is stopped first because view.Stop() is called here from the test's own
    // thread. In the test that has already stopped the view, this is a second Stop, which must do
    // no harm.
    thread.Stop();
    view.Stop();
    thread.Drain();
  }

  // Opens a new connection for each call. The Host value is a parameter of its own, so that a test
  // can send one that differs from the address it connects to.
  std::string Exchange(const std::string& method, const std::string& path, const std::string& h) {
    HttpClient client(view.Port());
    client.Send(method, path, h);
    return client.ReadUntil();
  }

  IoThread thread;
  EmulatorCore core;
  // Declared after thread and core because it is built from both; members are destroyed in reverse
  // order, so the view also goes before them.
  WebView view{thread.io, core};
  std::string host;
};

TEST_F(WebViewTest, ServesThePageOnLoopback) {
  EXPECT_NE(0, view.Port());
  EXPECT_EQ("http://" + host + "/", view.Address());
  const std::string page = Exchange("GET", "/", host);
  EXPECT_EQ(0u, page.find("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_NE(std::string::npos, page.find("Content-Type: text/html; charset=utf-8\r\n"));
  EXPECT_NE(std::string::npos, page.find("<canvas id=\"lcd\""));
  const std::string png = Exchange("GET", "/lcd.png?scale=2", host);
  EXPECT_EQ(0u, png.find("HTTP/1.1 200 OK\r\n")) << png.substr(0, 200);
  // The blank line and the PNG signature are searched for as one string, which shows that the
  // image starts right where the headers end.
  EXPECT_NE(std::string::npos, png.find("\r\n\r\n\x89PNG"));
}

TEST_F(WebViewTest, RefusesWhatItDoesNotServe) {
  const std::string missing = Exchange("GET", "/secret/../etc", host);
  EXPECT_EQ(0u, missing.find("HTTP/1.1 404 Not Found\r\n")) << missing;
  EXPECT_NE(std::string::npos, missing.find("not found: nothing is served at"));
  // The path is one that GET serves, so the refusal is about the method: 405 and not 404.
  const std::string posted = Exchange("POST", "/lcd.png", host);
  EXPECT_EQ(0u, posted.find("HTTP/1.1 405 Method Not Allowed\r\n")) << posted;
}

TEST_F(WebViewTest, RefusesOtherHosts) {
  for (const std::string& other :
       {std::string("evil.example"), "evil.example:" + std::to_string(view.Port()),
        std::string("192.168.1.2")}) {
    // A POST that changes state is used so that a refusal can be checked in core as well as in the
    // status. The second name carries the right port, which must not be enough to let it in.
    const std::string answer = Exchange("POST", "/unplug", other);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 403 Forbidden\r\n")) << other << answer;
  }
  EXPECT_TRUE(core.IsPlugged());
  // The same request with an accepted host goes through, so the 403 answers above were due to the
  // host and not to the path or method.
  EXPECT_EQ(0u, Exchange("POST", "/unplug", "localhost:" + std::to_string(view.Port()))
                    .find("HTTP/1.1 204 No Content\r\n"));
  EXPECT_FALSE(core.IsPlugged());
}

TEST_F(WebViewTest, StreamsTheStateAsItChanges) {
  HttpClient events(view.Port());
  events.Send("GET", "/events", host);
  const std::string first = events.ReadUntil("\"plugged\":true");
  EXPECT_NE(std::string::npos, first.find("Content-Type: text/event-stream\r\n")) << first;
  EXPECT_NE(std::string::npos, first.find("retry: 1000\n\n"));
  EXPECT_NE(std::string::npos, first.find("event: frame\ndata: AAAA"));
  thread.Do([&] { core.Unplug(); });
  // The result is searched once more, so a read that ended without the marker fails the test.
  EXPECT_NE(std::string::npos, events.ReadUntil("\"plugged\":false").find("\"plugged\":false"));
  // An open stream does not hold the server up.
  const auto start = Clock::now();
  // The client still holds its stream open here, and the time measured includes the whole of Stop.
  thread.Do([&] { view.Stop(); });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// Waits a bounded time for condition; false when it never held.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto end = Clock::now() + kPatience;
  while (!condition()) {
    // The deadline is looked at only between calls, so a condition that takes long itself, such as
    // a whole Exchange, can run past it. The condition is tried at least once.
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(WebViewTest, HeadAnswersWhatGetWouldWithoutTheBody) {
  for (const char* path : {"/", "/lcd.png", "/events"}) {
    const std::string answer = Exchange("HEAD", path, host);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 OK\r\n")) << path << answer;
    // The blank line must be the last four characters: in an answer of 120 characters it is found
    // at 116. If it is missing, npos + 4 wraps round to 3 and the comparison fails for an answer
    // of any real length.
    EXPECT_EQ(answer.size(), answer.find("\r\n\r\n") + 4) << path << ": a body came";
  }
  // HEAD on /events must give the headers without leaving a stream counted.
  EXPECT_EQ(0u, view.EventStreams());
}

TEST_F(WebViewTest, RefusesEventStreamsOverTheLimitAndStillServesPages) {
  std::vector<std::unique_ptr<HttpClient>> streams;
  for (unsigned i = 0; i < WebView::kLimits.loopbackStreams; ++i) {
    streams.push_back(std::make_unique<HttpClient>(view.Port()));
    streams.back()->Send("GET", "/events", host);
    // Waiting for the first state event makes sure the server has taken up this stream before the
    // count is compared below.
    EXPECT_NE(std::string::npos, streams.back()->ReadUntil("event: state").find("event: state"));
  }
  EXPECT_EQ(WebView::kLimits.loopbackStreams, view.EventStreams());
  const std::string refused = Exchange("GET", "/events", host);
  EXPECT_EQ(0u, refused.find("HTTP/1.1 503 Service Unavailable\r\n")) << refused;
  EXPECT_NE(std::string::npos,
            refused.find("16 pages already show this emulator live; close one and reload"));
  EXPECT_EQ(0u, Exchange("GET", "/", host).find("HTTP/1.1 200 OK\r\n"));

  // A page that closes frees its place at once, not at the next keep-alive.
  streams.pop_back();
  EXPECT_TRUE(Eventually([&] {
    return view.EventStreams() == WebView::kLimits.loopbackStreams - 1;
  })) << "the closed stream kept its place";
  HttpClient again(view.Port());
  again.Send("GET", "/events", host);
  EXPECT_EQ(0u, again.ReadUntil("event: state").find("HTTP/1.1 200 OK\r\n"));
}

TEST_F(WebViewTest, RefusesWhatIsNoRequestAndLetsItGo) {
  // Written raw, since these are not requests that Send would form. The second declares 100000
  // bytes but sends none, so it must be refused from its headers alone.
  const struct {
    std::string sent;
    const char* status;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: " + host + "\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"POST /unplug HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 100000\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large\r\n"},
      {"\x16\x03\x01 no request at all\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
  };
  for (const auto& c : cases) {
    HttpClient client(view.Port());
    client.Write(c.sent);
    // The close is awaited before the answer is read, so the test also shows that the refusal
    // still reaches a client whose connection has been closed.
    EXPECT_TRUE(Eventually([&] { return client.Closed(); })) << c.status << ": never closed";
    EXPECT_EQ(0u, client.ReadUntil().find(c.status)) << client.ReadUntil().substr(0, 80);
  }
  // The request refused for its size was a POST to /unplug; it must not have taken effect.
  EXPECT_TRUE(core.IsPlugged());
}

TEST_F(WebViewTest, GivesLoopbackItsPlacesAndSaysWhenTheyAreTaken) {
  std::vector<std::unique_ptr<HttpClient>> held;
  for (unsigned i = 0; i < WebView::kLimits.loopbackConnections; ++i) {
    held.push_back(std::make_unique<HttpClient>(view.Port()));
    // One answered request each, so that every connection surely holds its place.
    held.back()->Write("HEAD / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    ASSERT_NE(std::string::npos, held.back()->ReadUntil("\r\n\r\n").find("200 OK")) << i;
  }
  const std::string refused = Exchange("GET", "/", host);
  EXPECT_EQ(0u, refused.find("HTTP/1.1 503 Service Unavailable\r\n")) << refused;
  EXPECT_NE(std::string::npos, refused.find("too many connections from this machine"));
  held.pop_back();
  // "HTTP/1.1 " is nine characters long, so 9 means the status line itself says 200 OK. Each try
  // makes a new connection, and one refused while the place is still taken is simply tried again.
  EXPECT_TRUE(Eventually([&] { return Exchange("GET", "/", host).find("200 OK") == 9; }))
      << "the freed place was not given again";
}

// A short limit, so that the test does not wait out the real one.
class WebViewTimeoutTest : public testing::Test {
 protected:
  static constexpr auto kLimit = std::chrono::milliseconds(300);

  void SetUp() override {
    std::string error;
    thread.Do([&] {
      ASSERT_TRUE(view.Listen(0, false, error)) << error;
      ASSERT_TRUE(view.Start(error)) << error;
    });
    host = "127.0.0.1:" + std::to_string(view.Port());
  }

  void TearDown() override {
    thread.Stop();
    view.Stop();
    thread.Drain();
  }

  IoThread thread;
  EmulatorCore core;
  WebView view{thread.io, core, kLimit};
  std::string host;
};

TEST_F(WebViewTimeoutTest, ClosesARequestThatComesTooSlowly) {
  // There is no empty line at the end, so the headers never finish, however many of these lines
  // arrive.
  const std::string lines[] = {"GET / HTTP/1.1\r\n", "Host: " + host + "\r\n",
                               "X-A: 1\r\n",         "X-B: 2\r\n",
                               "X-C: 3\r\n",         "X-D: 4\r\n"};
  struct {
    const char* what;
    size_t linesSent;
  } cases[] = {{"nothing at all", 0}, {"a header that trickles in", std::size(lines)}};
  for (const auto& c : cases) {
    HttpClient client(view.Port());
    const auto start = Clock::now();
    // One line every 100 ms: each one in time for an idle limit, the whole too late.
    for (size_t i = 0; i < c.linesSent && !client.Closed(); ++i) {
      // Six lines at 100 ms each take about 600 ms, twice the limit, so the close is expected
      // partway through; the loop then stops writing.
      client.Write(lines[i]);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(Eventually([&] { return client.Closed(); })) << c.what << ": never closed";
    // The lower bound shows that the time limit ended the connection, not an earlier refusal.
    EXPECT_GE(Clock::now() - start, kLimit) << c.what;
    EXPECT_EQ(0u, client.ReadUntil().find("HTTP/1.1 408 Request Timeout\r\n")) << c.what;
  }
}

TEST_F(WebViewTimeoutTest, GivesEachRequestOnAConnectionItsOwnTime) {
  HttpClient client(view.Port());
  client.Write("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  EXPECT_NE(std::string::npos, client.ReadUntil("</html>").find("200 OK"));
  // Well past the limit of the first request, the second is answered while it comes in time.
  std::this_thread::sleep_for(kLimit / 2);
  client.Write("HEAD /lcd.png HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  std::this_thread::sleep_for(kLimit / 2);
  // Two pauses of 150 ms put this request at least 300 ms after the first answer. A single limit
  // for the whole connection would have run out by now, while each gap alone is within it.
  client.Write("HEAD /lcd.css HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  EXPECT_NE(std::string::npos, client.ReadUntil("text/css").find("text/css"));
  // An event stream is an answer that goes on: no limit while it does.
  HttpClient events(view.Port());
  events.Send("GET", "/events", host);
  events.ReadUntil("event: state");
  std::this_thread::sleep_for(kLimit * 2);
  // After 600 ms of waiting, the change must still arrive on the same stream, which proves that it
  // was not closed meanwhile.
  thread.Do([&] { core.Unplug(); });
  EXPECT_NE(std::string::npos, events.ReadUntil("\"plugged\":false").find("\"plugged\":false"));
}

TEST(WebView, SaysWhenItsPortIsTaken) {
  // The context is never run: Listen and Start report these failures directly to the caller.
  boost::asio::io_context io;
  EmulatorCore core;
  WebView first(io, core);
  std::string error;
  ASSERT_TRUE(first.Listen(0, false, error)) << error;
  WebView second(io, core);
  // The first view only listens and was never started; that alone is enough to hold the port.
  EXPECT_FALSE(second.Listen(first.Port(), false, error));
  EXPECT_EQ("port " + std::to_string(first.Port()) + " is already in use", error);
  // With no successful Listen behind it, Start fails too, and it replaces the earlier text in
  // error instead of adding to it.
  EXPECT_FALSE(second.Start(error));
  EXPECT_EQ("nothing to serve", error);
}

}  // namespace
