// The web view's server over real loopback sockets: answers, the Host check, the live events.
#include <gtest/gtest.h>

#include <chrono>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/WebView.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

// A connection to the server that sends one request and reads what comes back.
class HttpClient {
 public:
  explicit HttpClient(uint16_t port) : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  }
  ~HttpClient() { CloseSocket(socket_); }

  void Send(const std::string& method, const std::string& path, const std::string& host) {
    const std::string request =
        method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(static_cast<int>(request.size()),
              SendBytes(socket_, request.data(), static_cast<int>(request.size())));
  }

  // Everything read until the text holds `until`, the server closes, or time runs out.
  std::string ReadUntil(const std::string& until = "") {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end && (until.empty() || received_.find(until) == std::string::npos)) {
      pollfd entry{socket_, POLLIN, 0};
      if (PollSockets(&entry, 1, 50) <= 0) continue;
      char chunk[4096];
      const int n = ReceiveBytes(socket_, chunk, sizeof chunk);
      if (n <= 0) break;
      received_.append(chunk, static_cast<size_t>(n));
    }
    return received_;
  }

 private:
  SocketHandle socket_;
  std::string received_;
};

class WebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(view.Listen(0, error)) << error;
    ASSERT_TRUE(view.Start(error)) << error;
    host = "127.0.0.1:" + std::to_string(view.Port());
  }

  std::string Exchange(const std::string& method, const std::string& path, const std::string& h) {
    HttpClient client(view.Port());
    client.Send(method, path, h);
    return client.ReadUntil();
  }

  EmulatorCore core;
  WebView view{core};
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
  EXPECT_NE(std::string::npos, png.find("\r\n\r\n\x89PNG"));
}

TEST_F(WebViewTest, RefusesWhatItDoesNotServe) {
  const std::string missing = Exchange("GET", "/secret/../etc", host);
  EXPECT_EQ(0u, missing.find("HTTP/1.1 404 Not Found\r\n")) << missing;
  EXPECT_NE(std::string::npos, missing.find("not found: nothing is served at"));
  const std::string posted = Exchange("POST", "/lcd.png", host);
  EXPECT_EQ(0u, posted.find("HTTP/1.1 405 Method Not Allowed\r\n")) << posted;
}

TEST_F(WebViewTest, RefusesOtherHosts) {
  for (const std::string& other :
       {std::string("evil.example"), "evil.example:" + std::to_string(view.Port()),
        std::string("192.168.1.2")}) {
    const std::string answer = Exchange("POST", "/unplug", other);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 403 Forbidden\r\n")) << other << answer;
  }
  EXPECT_TRUE(core.IsPlugged());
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
  core.Unplug();
  EXPECT_NE(std::string::npos, events.ReadUntil("\"plugged\":false").find("\"plugged\":false"));
  // An open stream does not hold the server up.
  const auto start = Clock::now();
  view.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(WebView, SaysWhenItsPortIsTaken) {
  EmulatorCore core;
  WebView first(core);
  std::string error;
  ASSERT_TRUE(first.Listen(0, error)) << error;
  WebView second(core);
  EXPECT_FALSE(second.Listen(first.Port(), error));
  EXPECT_EQ("port " + std::to_string(first.Port()) + " is already in use", error);
  EXPECT_FALSE(second.Start(error));
  EXPECT_EQ("nothing to serve", error);
}

}  // namespace
