// The service and control listeners over loopback with short limits: peers that send no whole
// request are let go with a refusal, quiet peers between requests stay, a full listener makes room.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "lcdsvc/SocketApi.h"
#include "lcdsvc/WireReader.h"
#include "tools/lcd-emulator/control/ControlCommands.h"
#include "tools/lcd-emulator/control/ControlSession.h"
#include "tools/lcd-emulator/control/ControlToken.h"
#include "tools/lcd-emulator/service/ServiceSession.h"
#include "tools/lcd-emulator/platform/StreamServer.h"

namespace {

using std::chrono::milliseconds;

// The expected control answers below spell this out as "300 ms", so both have to change together.
constexpr milliseconds kLimit{300};
// Far above kLimit, so a slow machine does not fail a test that waits for the limit to pass.
constexpr int kWaitMs = 5000;  // for any answer or close the test waits for

// Both listeners on free ports, served by an io_context on a thread of its own.
struct Listeners {
  explicit Listeners(size_t serviceConnections = 4, size_t controlConnections = 2)
      : service(
            io,
            [this](std::function<void()> drop) {
              return std::make_unique<ServiceSession>(core, std::move(drop));
            },
            ConnectionLimits{serviceConnections, kLimit}),
        control(
            io,
            [this](std::function<void()>) {
              return std::make_unique<ControlSession>(commands, token);
            },
            ConnectionLimits{controlConnections, kLimit}) {
    std::string error;
    EXPECT_TRUE(service.Listen(0, error)) << error;
    EXPECT_TRUE(control.Listen(0, error)) << error;
    tokenFile = testing::TempDir() + "listeners-" + std::to_string(control.Port()) + ".token";
    EXPECT_TRUE(token.Publish(tokenFile, error)) << error;
    thread = std::thread([this] { io.run(); });
  }
  ~Listeners() {
    work.reset();
    io.stop();
    thread.join();
  }
  // The line that opens a control connection.
  std::string TokenLine() const {
    std::ifstream file(tokenFile);
    std::string text;
    std::getline(file, text);
    return "token " + text;
  }
  // On the io_context's thread, as the emulator does when the core is resumed.
  void Resume() {
    boost::asio::post(io, [this] { service.Resume(); });
  }
  EmulatorCore core;
  ReelRecorder reels{core};
  ControlCommands commands{core, nullptr, reels, [] {}};
  ControlToken token;
  std::string tokenFile;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  StreamServer service;
  StreamServer control;
  std::thread thread;
};

// A plain blocking client that uses sockets directly, so a test decides exactly which bytes arrive
// and when.
struct Peer {
  explicit Peer(uint16_t port) {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    // Bounds each receive and not a whole read: an answer in several pieces may wait this long for
    // every one of them.
    SetReceiveTimeout(socket_, kWaitMs);
  }
  ~Peer() { CloseSocket(socket_); }
  void Send(const std::string& bytes) const {
    EXPECT_EQ(static_cast<int>(bytes.size()), SendBytes(socket_, bytes.data(), bytes.size()));
  }
  // Everything the listener sends until it closes; fails when it has not closed in kWaitMs.
  std::string ReadToClose() const {
    std::string all;
    char chunk[4096];
    int n;
    while ((n = ReceiveBytes(socket_, chunk, sizeof chunk)) > 0) all.append(chunk, n);
    // A receive gives 0 when the other side has closed and a negative value on a timeout or an
    // error, so only a real close passes.
    EXPECT_EQ(0, n) << "waited " << kWaitMs << " ms for the listener to close the connection";
    return all;
  }
  // What the listener sends within kWaitMs, until the text ends with `end`.
  std::string ReadUntil(const std::string& end) const {
    std::string all;
    char chunk[4096];
    // The size is tested first, because the subtraction would wrap while the text is shorter than
    // `end`. compare returns nonzero as long as the ending differs.
    while (all.size() < end.size() || all.compare(all.size() - end.size(), end.size(), end)) {
      const int n = ReceiveBytes(socket_, chunk, sizeof chunk);
      if (n <= 0) {
        ADD_FAILURE() << "waited " << kWaitMs << " ms for an answer ending in " << end;
        break;
      }
      all.append(chunk, n);
    }
    return all;
  }
  // The next `count` replies of the service, read within kWaitMs.
  std::vector<WireMessage> ReadReplies(size_t count) const {
    WireReader reader(WireDirection::kReplies);
    std::vector<WireMessage> replies;
    WireMessage m;
    uint8_t chunk[4096];
    while (replies.size() < count) {
      // Takes what the reader already holds before it receives more, since one chunk may carry
      // several replies. Otherwise it would wait on the socket for bytes that have already come.
      if (reader.Next(m) == WireDecode::kMessage) {
        replies.push_back(m);
        continue;
      }
      const int n = ReceiveBytes(socket_, chunk, sizeof chunk);
      if (n <= 0) {
        ADD_FAILURE() << "waited " << kWaitMs << " ms for " << count << " replies";
        break;
      }
      reader.Append(chunk, static_cast<size_t>(n));
    }
    // The reader goes with the call, and with it any bytes past the last reply asked for. Replies
    // that may arrive together should be read in one call.
    return replies;
  }
  SocketHandle socket_;
};

// Gives a string so that the tests can cut a request with substr and send only a part of it.
std::string Request(WireType type, uint32_t id) {
  WireMessage m;
  m.type = type;
  m.id = id;
  m.name = "applet";
  std::vector<uint8_t> bytes;
  EncodeWireMessage(m, bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<WireMessage> Replies(const std::string& bytes) {
  WireReader reader(WireDirection::kReplies);
  reader.Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<WireMessage> replies;
  WireMessage m;
  while (reader.Next(m) == WireDecode::kMessage) replies.push_back(m);
  EXPECT_EQ(0u, reader.Pending());
  return replies;
}

// The service's refusal: a ConnectReply with id 0 and the status.
void ExpectNotice(const WireMessage& reply, uint32_t status) {
  EXPECT_EQ(WireType::kConnectReply, reply.type);
  // Requests in these tests are numbered from 1, so id 0 tells a notice from the answer to a
  // Connect.
  EXPECT_EQ(0u, reply.id);
  EXPECT_EQ(status, reply.status);
}

TEST(Listeners, ServicePeersWithoutAWholeRequestAreLetGoAfterTheLimit) {
  const std::string connect = Request(WireType::kConnect, 1);
  // In the last case the whole Connect is answered and the 9 bytes of the next request start the
  // wait, so two replies come: the answer and then the notice.
  const struct {
    const char* what;
    std::string sent;
    size_t answered;  // replies before the notice
  } cases[] = {
      {"silent", "", 0},
      {"half a Connect", connect.substr(0, connect.size() / 2), 0},
      {"a header only", connect.substr(0, 12), 0},
      {"connected, then half a frame", connect + Request(WireType::kEnumerate, 2).substr(0, 9), 1},
  };
  Listeners listeners;
  for (const auto& c : cases) {
    Peer peer(listeners.service.Port());
    peer.Send(c.sent);
    const std::vector<WireMessage> replies = Replies(peer.ReadToClose());
    ASSERT_EQ(c.answered + 1, replies.size()) << c.what;
    ExpectNotice(replies.back(), kLcdTimeout);
  }
  // The applet that did connect in the last case must be gone from the core along with its
  // connection.
  EXPECT_TRUE(listeners.core.State().applets.empty());
}

TEST(Listeners, ControlPeersWithoutAWholeLineAreLetGoAfterTheLimit) {
  const struct {
    const char* what;
    std::string sent;
    std::string answer;
  } cases[] = {
      {"silent", "", "error no whole line within 300 ms\n"},
      {"half a line", "sta", "error no whole line within 300 ms\n"},
      {"the token, a command, then half a line", "TOKEN\ncycle\nsta",
       "ok\nok\nerror no whole line within 300 ms\n"},
  };
  Listeners listeners;
  for (const auto& c : cases) {
    Peer peer(listeners.control.Port());
    std::string sent = c.sent;
    if (sent.rfind("TOKEN", 0) == 0) sent.replace(0, 5, listeners.TokenLine());
    peer.Send(sent);
    EXPECT_EQ(c.answer, peer.ReadToClose()) << c.what;
  }
}

TEST(Listeners, QuietPeersBetweenRequestsStay) {
  Listeners listeners;
  Peer applet(listeners.service.Port());
  applet.Send(Request(WireType::kConnect, 1));
  Peer controller(listeners.control.Port());
  controller.Send(listeners.TokenLine() + "\ncycle\n");
  EXPECT_EQ("ok\nok\n", controller.ReadUntil("ok\nok\n"));
  std::this_thread::sleep_for(3 * kLimit);
  applet.Send(Request(WireType::kEnumerate, 2));
  const std::vector<WireMessage> replies = applet.ReadReplies(2);
  ASSERT_EQ(2u, replies.size());
  EXPECT_EQ(kLcdSuccess, replies[1].status);
  controller.Send("cycle\n");
  EXPECT_EQ("ok\n", controller.ReadUntil("ok\n"));
}

TEST(Listeners, NoTimeRunsOutWhileTheServiceIsStalled) {
  Listeners listeners;
  listeners.core.SetStalled(true);
  Peer applet(listeners.service.Port());
  applet.Send(Request(WireType::kConnect, 1).substr(0, 5));
  std::this_thread::sleep_for(3 * kLimit);
  listeners.core.SetStalled(false);
  listeners.Resume();
  applet.Send(Request(WireType::kConnect, 1).substr(5));
  const std::vector<WireMessage> replies = applet.ReadReplies(1);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(kLcdSuccess, replies[0].status);
}

TEST(Listeners, AFullServiceLetsTheOldestSilentPeerGoForANewOne) {
  Listeners listeners(4);
  // Held by pointer because a copied Peer would close the same socket a second time.
  std::vector<std::unique_ptr<Peer>> silent;
  // The four peers take every place and send nothing. They connect one after the other, so
  // silent[0] is the oldest and the one that has to go.
  for (int i = 0; i < 4; ++i) silent.push_back(std::make_unique<Peer>(listeners.service.Port()));
  Peer applet(listeners.service.Port());
  applet.Send(Request(WireType::kConnect, 1));
  const std::vector<WireMessage> replies = applet.ReadReplies(1);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(kLcdSuccess, replies[0].status);
  const std::vector<WireMessage> notice = Replies(silent[0]->ReadToClose());
  ASSERT_EQ(1u, notice.size());
  ExpectNotice(notice[0], kLcdTooManyHandles);
}

TEST(Listeners, AControlPortFullOfWorkingPeersRefusesANewOne) {
  Listeners listeners(4, 2);
  Peer first(listeners.control.Port());
  Peer second(listeners.control.Port());
  for (const Peer* p : {&first, &second}) {
    p->Send(listeners.TokenLine() + "\ncycle\n");
    EXPECT_EQ("ok\nok\n", p->ReadUntil("ok\nok\n"));
  }
  Peer third(listeners.control.Port());
  EXPECT_EQ("error too many control connections (2 at once)\n", third.ReadToClose());
  first.Send("cycle\n");
  EXPECT_EQ("ok\n", first.ReadUntil("ok\n"));
}

}  // namespace
