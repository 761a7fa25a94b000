// The wire client against services of the test's own: absent, stalled, garbled, closing.
#include "lcdsvc/LcdSvc.h"
#include "lcdsvc/SocketApi.h"
#include "lcdsvc/WireReader.h"
#include "tests/lcdsvc/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback listener served by a thread: each request goes to `answer`, which appends the
// bytes to send back; returning false makes the service stall (it keeps the connection open
// and reads nothing more).
class FakeService {
 public:
  using Answer = std::function<bool(const WireMessage& request, std::vector<uint8_t>& out)>;

  // The socket listens before the constructor returns, so a test can connect at once, even if the
  // thread has not run yet. The thread starts last because it uses the listener.
  explicit FakeService(Answer answer) : answer_(std::move(answer)) {
    StartSockets();
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, which makes the system choose a free one; getsockname
    // then tells which.
    bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    SocketLength length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the thread uses both sockets until it ends, so they are closed after the
  // join. It notices the stop flag after at most one 20 ms poll, or once a running answer returns.
  ~FakeService() {
    stop_ = true;
    thread_.join();
    if (peer_ != kInvalidSocket) CloseSocket(peer_);
    CloseSocket(listener_);
  }
  unsigned Port() const { return port_; }
  // Ends the connection from the service's side.
  void Hangup() { hangup_ = true; }

 private:
  // Returns true when the socket has something to read, false on a stop or hang-up. Waiting in
  // slices of 20 ms lets it look at both flags in between. A hang-up asked for before a client is
  // accepted takes effect after the accept.
  bool WaitReadable(SocketHandle s) {
    while (!stop_) {
      if (hangup_ && peer_ != kInvalidSocket) {
        // The peer is closed here, on the service's own thread, and not in Hangup(), so the socket
        // cannot disappear while that thread is reading or sending.
        CloseSocket(peer_);
        peer_ = kInvalidSocket;
        return false;
      }
      pollfd entry{s, POLLIN, 0};
      if (PollSockets(&entry, 1, 20) > 0) return true;
    }
    return false;
  }
  // Serves a single connection. When an answer returns false, the reading loop ends and the last
  // loop keeps the socket open, so the client meets silence and not a closed connection.
  void Serve() {
    if (!WaitReadable(listener_)) return;
    peer_ = accept(listener_, nullptr, nullptr);
    WireReader reader(WireDirection::kRequests);
    bool answering = true;
    while (answering && WaitReadable(peer_)) {
      uint8_t chunk[8192];
      const int n = ReceiveBytes(peer_, chunk, sizeof chunk);
      if (n <= 0) return;
      reader.Append(chunk, static_cast<size_t>(n));
      WireMessage request;
      // One chunk may hold several requests or part of one; the reader keeps what is left over for
      // the next chunk.
      while (answering && reader.Next(request) == WireDecode::kMessage) {
        std::vector<uint8_t> out;
        answering = answer_(request, out);
        // Sent even when the answer returned false, so a test can send part of a reply and then
        // stall.
        if (!out.empty()) SendBytes(peer_, out.data(), static_cast<int>(out.size()));
      }
    }
    while (WaitReadable(peer_)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  Answer answer_;
  SocketHandle listener_ = kInvalidSocket;
  SocketHandle peer_ = kInvalidSocket;
  unsigned port_ = 0;
  // Both flags are set by the test's thread and read by the service's, hence atomic.
  std::atomic<bool> stop_{false};
  std::atomic<bool> hangup_{false};
  std::thread thread_;
};

// Answers like a service with one device, as far as the tests need.
bool Proper(const WireMessage& request, std::vector<uint8_t>& out) {
  // The id is copied because the client matches replies by it. Connection and device are both 1 on
  // the wire, while the client hands out different numbers for them from its own count.
  WireMessage reply;
  reply.type = ReplyTypeOf(request.type);
  reply.id = request.id;
  reply.connection = 1;
  reply.device = 1;
  EncodeWireMessage(reply, out);
  return true;
}

class WireClientTest : public testing::Test {
 protected:
  // Init calls nest, so this undoes as many as the test left, until DeInit refuses. It runs after
  // the test body, when a FakeService declared there is already gone.
  void TearDown() override {
    while (LcdSvcDeInit() == kLcdSuccess) {
    }
  }
  // The port is set before Init, since Init is the call that judges the address. On failure the
  // caller gets the -1 the context started with.
  uint32_t Connect(unsigned port, int32_t& connection) {
    SetServicePort(port);
    EXPECT_EQ(kLcdSuccess, LcdSvcInit());
    LcdConnectContext context{L"test", 0, 0, nullptr, nullptr, -1};
    const uint32_t status = LcdSvcConnectW(&context);
    connection = context.connection;
    return status;
  }
  int32_t ConnectAndOpen(unsigned port) {
    EXPECT_EQ(kLcdSuccess, Connect(port, connection));
    LcdOpenContext open{connection, 0, nullptr, nullptr, -1};
    EXPECT_EQ(kLcdSuccess, LcdSvcOpen(&open));
    return open.device;
  }
  int32_t connection = -1;
};

// How long a call took, in milliseconds.
template <typename F>
long long Timed(F call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(WireClientTest, CallsBeforeInitAnswerNotInitialized) {
  LcdConnectContext context{L"test", 0, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdNotInitialized, LcdSvcConnectW(&context));
  uint32_t buttons = 0;
  EXPECT_EQ(kLcdNotInitialized, LcdSvcReadSoftButtons(1, &buttons));
  EXPECT_EQ(kLcdNotInitialized, LcdSvcClose(1));
  EXPECT_EQ(kLcdNotInitialized, LcdSvcDeInit());
}

TEST_F(WireClientTest, MalformedAddressMakesInitFail) {
  for (const char* bad : {"bogus", "127.0.0.1", "10.1.1.1:6061", "127.0.0.1:99999"}) {
    SetTestEnvironment("LCDSVC_ADDRESS", bad);
    EXPECT_EQ(kLcdBadAddress, LcdSvcInit()) << bad;
  }
  // The failed Inits leave nothing behind: with a good address the next one succeeds.
  SetServicePort(6061);
  EXPECT_EQ(kLcdSuccess, LcdSvcInit());
}

TEST_F(WireClientTest, NothingListeningRefusesTheConnect) {
  EXPECT_EQ(kLcdConnectionRefused, Connect(FreeLoopbackPort(), connection));
  EXPECT_EQ(-1, connection);
}

TEST_F(WireClientTest, HandlesThatAreNotOpenAnswerInvalidHandle) {
  FakeService service(Proper);
  const int32_t device = ConnectAndOpen(service.Port());
  DeviceBitmap image{};
  uint32_t buttons = 0;
  LcdDeviceDescription description{};
  // Covers a negative handle, zero and a number beyond those handed out.
  for (int32_t bad : {-1, 0, device + 100}) {
    EXPECT_EQ(kLcdInvalidHandle, LcdSvcUpdateBitmap(bad, &image, 128));
    EXPECT_EQ(kLcdInvalidHandle, LcdSvcReadSoftButtons(bad, &buttons));
    EXPECT_EQ(kLcdInvalidHandle, LcdSvcSetAsForeground(bad, 1));
    EXPECT_EQ(kLcdInvalidHandle, LcdSvcClose(bad));
    EXPECT_EQ(kLcdInvalidHandle, LcdSvcEnumerate(bad, 0, &description));
    EXPECT_EQ(kLcdInvalidHandle, LcdSvcDisconnect(bad));
  }
  // Connection and device handles come from one count: a device is no connection.
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcEnumerate(device, 0, &description));
  EXPECT_EQ(kLcdSuccess, LcdSvcClose(device));
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcClose(device));
}

TEST_F(WireClientTest, TooLongANameIsRefused) {
  FakeService service(Proper);
  SetServicePort(service.Port());
  ASSERT_EQ(kLcdSuccess, LcdSvcInit());
  // Each x is one byte in UTF-8, so the name is exactly one byte over the limit.
  const std::wstring name(kWireMaxNameBytes + 1, L'x');
  LcdConnectContext context{name.c_str(), 0, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcConnectW(&context));
}

TEST_F(WireClientTest, AServiceThatNeverAnswersTimesOut) {
  FakeService service([](const WireMessage&, std::vector<uint8_t>&) { return false; });
  uint32_t status = 0;
  const long long ms = Timed([&] { status = Connect(service.Port(), connection); });
  EXPECT_EQ(kLcdTimeout, status);
  // The lower bound shows that the client really waited and did not fail at once; the upper one
  // leaves room for a slow machine.
  EXPECT_GE(ms, kLcdCallTimeoutMs - 50);
  EXPECT_LT(ms, 5 * kLcdCallTimeoutMs);
}

TEST_F(WireClientTest, AStallAfterConnectTimesOutThenTheLinkIsBroken) {
  // Declared before the service so that it outlives the thread that counts with it.
  int answered = 0;
  FakeService service([&answered](const WireMessage& request, std::vector<uint8_t>& out) {
    if (++answered > 2) return false;  // Connect and Open, then silence
    return Proper(request, out);
  });
  const int32_t device = ConnectAndOpen(service.Port());
  DeviceBitmap image{};
  uint32_t status = 0;
  const long long ms = Timed([&] { status = LcdSvcUpdateBitmap(device, &image, 128); });
  EXPECT_EQ(kLcdTimeout, status);
  EXPECT_LT(ms, 5 * kLcdCallTimeoutMs);
  uint32_t buttons = 0;
  EXPECT_EQ(kLcdBrokenConnection, LcdSvcReadSoftButtons(device, &buttons));
  // Closing needs the link and fails, but Disconnect succeeds on a broken one and frees the
  // handle, as the second Disconnect shows.
  EXPECT_EQ(kLcdBrokenConnection, LcdSvcClose(device));
  EXPECT_EQ(kLcdSuccess, LcdSvcDisconnect(connection));
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcDisconnect(connection));
}

TEST_F(WireClientTest, AReplyCutShortTimesOutAtTheCallsDeadline) {
  // Half the Connect reply comes late in the call; the wait for the rest ends with the call's
  // time, not a whole time-out after the half.
  FakeService service([](const WireMessage& request, std::vector<uint8_t>& out) {
    // The half reply arrives at 60% of the time-out. A wait started afresh from there would end at
    // 160%, beyond the 140% allowed below; one deadline for the whole call ends at 100%.
    std::this_thread::sleep_for(std::chrono::milliseconds(kLcdCallTimeoutMs * 6 / 10));
    Proper(request, out);
    out.resize(out.size() / 2);
    return false;
  });
  uint32_t status = 0;
  const long long ms = Timed([&] { status = Connect(service.Port(), connection); });
  EXPECT_EQ(kLcdTimeout, status);
  EXPECT_GE(ms, kLcdCallTimeoutMs - 50);
  EXPECT_LT(ms, kLcdCallTimeoutMs * 14 / 10);
}

TEST_F(WireClientTest, GarbledRepliesBreakTheLink) {
  const struct {
    const char* what;
    std::function<void(const WireMessage&, std::vector<uint8_t>&)> reply;
  } cases[] = {
      {"garbage", [](const WireMessage&, std::vector<uint8_t>& out) { out.assign(64, 0xEE); }},
      {"wrong id",
       [](const WireMessage& request, std::vector<uint8_t>& out) {
         WireMessage copy = request;
         // The reply is well formed and differs from the right one in its id alone.
         copy.id += 1;
         Proper(copy, out);
       }},
      {"reply of another call",
       [](const WireMessage& request, std::vector<uint8_t>& out) {
         WireMessage other = request;
         other.type = WireType::kOpen;
         Proper(other, out);
       }},
      {"two replies",
       [](const WireMessage& request, std::vector<uint8_t>& out) {
         // The first reply is the right one; the surplus second one is enough to fail the call.
         Proper(request, out);
         Proper(request, out);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeService service([&c](const WireMessage& request, std::vector<uint8_t>& out) {
      // Connect and Open are answered properly, so each row reaches ReadSoftButtons with a working
      // link.
      if (request.type == WireType::kReadSoftButtons) {
        c.reply(request, out);
        return true;
      }
      return Proper(request, out);
    });
    const int32_t device = ConnectAndOpen(service.Port());
    uint32_t buttons = 0;
    EXPECT_EQ(kLcdBrokenConnection, LcdSvcReadSoftButtons(device, &buttons));
    // The second call shows that the link stays broken and does not recover by itself.
    EXPECT_EQ(kLcdBrokenConnection, LcdSvcReadSoftButtons(device, &buttons));
    // Undoes this row's Init, so the next row initialises afresh with its own service's port.
    LcdSvcDeInit();
  }
}

TEST_F(WireClientTest, AServiceThatHangsUpBreaksTheLink) {
  FakeService service(Proper);
  const int32_t device = ConnectAndOpen(service.Port());
  service.Hangup();
  // Hangup() merely sets a flag; the pause gives the service's thread several 20 ms polls to see
  // it and close the socket.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DeviceBitmap image{};
  EXPECT_EQ(kLcdBrokenConnection, LcdSvcUpdateBitmap(device, &image, 128));
}

}  // namespace
