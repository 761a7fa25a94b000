// The client library against the emulator program over real sockets.
#include "lcdsvc/LcdSvc.h"
#include "lcdsvc/SocketApi.h"
#include "lcdsvc/WireMessage.h"
#include "tests/lcdsvc/TestEnvironment.h"
#include "tests/tools/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Lights one full column. The column number then tells the images apart when the emulator is asked
// what it shows.
DeviceBitmap Image(int litColumn) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  for (int y = 0; y < kLcdHeight; ++y) image.pixels[y * kLcdWidth + litColumn] = 255;
  return image;
}

// The column lit in every row of the emulator's current image, -1 for none.
int ShownColumn(const EmulatorProcess& emulator) {
  const std::string image = emulator.Control("image");
  const size_t hash = image.find('#');
  // The first row takes up indexes 0 to 159 of the answer, so there the index of the first hash is
  // the column itself. A later index is not a column and gives -1.
  return hash == std::string::npos || hash >= static_cast<size_t>(kLcdWidth)
             ? -1
             : static_cast<int>(hash);
}

// One applet: a connection and its device.
struct Applet {
  uint32_t Connect(const wchar_t* name) {
    LcdConnectContext context{name, 0, 0, nullptr, nullptr, -1};
    const uint32_t status = LcdSvcConnectW(&context);
    // Copied whether or not the call worked, so after a failure it holds whatever the library left
    // in the context, which began as -1.
    connection = context.connection;
    return status;
  }
  // Needs the connection from Connect, and opens the device at index 0.
  uint32_t Open() {
    LcdOpenContext context{connection, 0, nullptr, nullptr, -1};
    const uint32_t status = LcdSvcOpen(&context);
    device = context.device;
    return status;
  }
  uint32_t Send(int litColumn, uint32_t priority) {
    const DeviceBitmap image = Image(litColumn);
    return LcdSvcUpdateBitmap(device, &image, priority);
  }
  uint32_t Buttons() {
    // Four buttons give masks from 0 to 15, so 99 cannot be a real answer and reveals a read that
    // wrote nothing.
    uint32_t buttons = 99;
    EXPECT_EQ(kLcdSuccess, LcdSvcReadSoftButtons(device, &buttons));
    return buttons;
  }
  int32_t connection = -1;
  int32_t device = -1;
};

class EmulatorClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
    // The port is known only once the emulator has started, and it is set before the library is
    // initialized.
    SetServicePort(emulator.ServicePort());
    ASSERT_EQ(kLcdSuccess, LcdSvcInit());
  }
  // GoogleTest runs this even after a fatal failure in SetUp. The emulator, a member of the
  // fixture, is destroyed only afterwards.
  void TearDown() override { LcdSvcDeInit(); }

  // A fatal failure leaves only this helper, not the test. Each call adds one enumeration to the
  // applet's counters.
  void ConnectAndOpen(Applet& applet, const wchar_t* name) {
    ASSERT_EQ(kLcdSuccess, applet.Connect(name));
    LcdDeviceDescription description{};
    ASSERT_EQ(kLcdSuccess, LcdSvcEnumerate(applet.connection, 0, &description));
    ASSERT_EQ(kLcdSuccess, applet.Open());
  }

  EmulatorProcess emulator;
};

TEST_F(EmulatorClientTest, AWholeSession) {
  Applet applet;
  ASSERT_EQ(kLcdSuccess, applet.Connect(L"ZELQUA Mod by Tob_Wrenly \u00e9"));
  LcdDeviceDescription description{};
  ASSERT_EQ(kLcdSuccess, LcdSvcEnumerate(applet.connection, 0, &description));
  EXPECT_EQ(160u, description.width);
  EXPECT_EQ(43u, description.height);
  EXPECT_EQ(4u, description.softButtonCount);
  // There is one device, at index 0. Index 1 ends the list and is no error of the connection.
  EXPECT_EQ(kLcdNoMoreItems, LcdSvcEnumerate(applet.connection, 1, &description));
  ASSERT_EQ(kLcdSuccess, applet.Open());
  EXPECT_EQ(kLcdSuccess, LcdSvcSetAsForeground(applet.device, 0));
  ASSERT_EQ(kLcdSuccess, applet.Send(17, 128));
  EXPECT_EQ(17, ShownColumn(emulator));
  EXPECT_EQ(0u, applet.Buttons());
  EXPECT_EQ("ok\n", emulator.Control("press 1"));
  EXPECT_EQ(kSoftButton1, applet.Buttons());
  EXPECT_EQ("ok\n", emulator.Control("release 1"));
  EXPECT_EQ(0u, applet.Buttons());
  const std::string applets = emulator.Control("applets");
  EXPECT_NE(std::string::npos,
            applets.find("name=\"ZELQUA Mod by Tob_Wrenly \xC3\xA9\" priority=128 image=1 shown=1"))
      << applets;
  // The three reads are the three Buttons calls. The enumeration that found no more items counts
  // too, and so does the foreground call, although it passed 0.
  EXPECT_NE(std::string::npos,
            applets.find("frames=1 reads=3 enumerates=2 opens=1 closes=0 foreground=1"))
      << applets;
  EXPECT_EQ(kLcdSuccess, LcdSvcClose(applet.device));
  // Closing the device takes its image off the display while the connection is still open.
  EXPECT_EQ(-1, ShownColumn(emulator));
  EXPECT_EQ(kLcdSuccess, LcdSvcDisconnect(applet.connection));
  // The service learns of the disconnect when the stream closes.
  const auto end = Clock::now() + std::chrono::seconds(5);
  // Asks every 10 ms for up to 5 seconds. Running out of time is not reported here; the check
  // after the loop then fails.
  while (emulator.Control("state").find("applets=0") == std::string::npos && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ("plugged=1 buttons=0 shown=-1 applets=0\nok\n", emulator.Control("state"));
}

TEST_F(EmulatorClientTest, TheHigherPriorityIsShownAndGetsTheButtons) {
  Applet low;
  Applet high;
  ConnectAndOpen(low, L"low");
  ConnectAndOpen(high, L"high");
  ASSERT_EQ(kLcdSuccess, low.Send(10, 128));
  ASSERT_EQ(kLcdSuccess, high.Send(20, 200));
  EXPECT_EQ(20, ShownColumn(emulator));
  emulator.Control("press 0");
  EXPECT_EQ(kSoftButton0, high.Buttons());
  // The press reaches only the applet that is shown. The other one reads 0 without an error.
  EXPECT_EQ(0u, low.Buttons());
  // Priority 0 withdraws the image, so the lower applet is shown. Button 0 is still held, and the
  // mask moves to that applet without a new press.
  ASSERT_EQ(kLcdSuccess, high.Send(20, 0));  // nothing more to show
  EXPECT_EQ(10, ShownColumn(emulator));
  EXPECT_EQ(kSoftButton0, low.Buttons());
  EXPECT_EQ(0u, high.Buttons());
}

TEST_F(EmulatorClientTest, EqualPrioritiesFollowTheForegroundRequest) {
  Applet first;
  Applet second;
  ConnectAndOpen(first, L"first");
  ConnectAndOpen(second, L"second");
  first.Send(1, 128);
  second.Send(2, 128);
  // With equal priorities the applet shown first stays, though the second one sent its image
  // later.
  EXPECT_EQ(1, ShownColumn(emulator));
  EXPECT_EQ(kLcdSuccess, LcdSvcSetAsForeground(second.device, 1));
  EXPECT_EQ(2, ShownColumn(emulator));
  // Moves the display on from the second applet, which wraps around to the first.
  emulator.Control("cycle");
  EXPECT_EQ(1, ShownColumn(emulator));
}

TEST_F(EmulatorClientTest, UnplugThenPlugBack) {
  Applet applet;
  ConnectAndOpen(applet, L"applet");
  ASSERT_EQ(kLcdSuccess, applet.Send(5, 128));
  emulator.Control("unplug");
  LcdDeviceDescription description{};
  EXPECT_EQ(kLcdNoMoreItems, LcdSvcEnumerate(applet.connection, 0, &description));
  // The device handle stays allocated after the unplug, but calls on it report the missing device.
  EXPECT_EQ(kLcdDeviceNotConnected, applet.Send(5, 128));
  uint32_t buttons = 0;
  EXPECT_EQ(kLcdDeviceNotConnected, LcdSvcReadSoftButtons(applet.device, &buttons));
  // The old handle can still be closed without a device. The connection survives, so after the
  // plug the applet only enumerates and opens again.
  EXPECT_EQ(kLcdSuccess, LcdSvcClose(applet.device));
  EXPECT_EQ(-1, ShownColumn(emulator));
  emulator.Control("plug");
  ASSERT_EQ(kLcdSuccess, LcdSvcEnumerate(applet.connection, 0, &description));
  ASSERT_EQ(kLcdSuccess, applet.Open());
  EXPECT_EQ(kLcdSuccess, applet.Send(6, 128));
  EXPECT_EQ(6, ShownColumn(emulator));
}

TEST_F(EmulatorClientTest, InjectedStatusesAndDroppedConnections) {
  Applet applet;
  ConnectAndOpen(applet, L"applet");
  // One failure, limited to updates: the first Send gets it and the second works.
  emulator.Control("fail 1 1167 update");
  EXPECT_EQ(kLcdDeviceNotConnected, applet.Send(5, 128));
  EXPECT_EQ(kLcdSuccess, applet.Send(5, 128));
  // Without the name of a call, the failure hits the next one, here an enumeration. 259 is the
  // value of kLcdNoMoreItems.
  emulator.Control("fail 1 259");
  LcdDeviceDescription description{};
  EXPECT_EQ(kLcdNoMoreItems, LcdSvcEnumerate(applet.connection, 0, &description));
  const std::string applets = emulator.Control("applets");
  // "applet id=" is 10 characters long, so the number starts at index 10 and runs to the next
  // space.
  const std::string id = applets.substr(10, applets.find(' ', 10) - 10);
  EXPECT_EQ("ok\n", emulator.Control("drop " + id));
  EXPECT_EQ(kLcdBrokenConnection, applet.Send(5, 128));
  // Sent twice because a broken connection stays broken: the library does not reconnect by itself.
  EXPECT_EQ(kLcdBrokenConnection, applet.Send(5, 128));
  // The handle of a dropped connection must still be released, and that succeeds.
  EXPECT_EQ(kLcdSuccess, LcdSvcDisconnect(applet.connection));
  Applet again;
  ConnectAndOpen(again, L"applet");
  EXPECT_EQ(kLcdSuccess, again.Send(7, 128));
  // The new connection uses the name of the dropped one, and its count goes on to 2 instead of
  // starting again at 1.
  EXPECT_NE(std::string::npos, emulator.Control("applets").find("connects=2"));
}

TEST_F(EmulatorClientTest, AServiceKilledAndRestarted) {
  Applet applet;
  ConnectAndOpen(applet, L"applet");
  ASSERT_EQ(kLcdSuccess, applet.Send(5, 128));
  emulator.Kill();
  const uint32_t status = applet.Send(5, 128);
  EXPECT_TRUE(status == kLcdBrokenConnection) << status;
  Applet refused;
  // Nothing listens on the port now, so the connection is refused at once. A stalled service gives
  // a timeout instead, as the next test shows.
  EXPECT_EQ(kLcdConnectionRefused, refused.Connect(L"applet"));
  // The handles are released all the same.
  EXPECT_EQ(kLcdBrokenConnection, LcdSvcClose(applet.device));
  // The first close reported the broken connection but freed the handle, so a second close finds
  // it invalid.
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcClose(applet.device));
  EXPECT_EQ(kLcdSuccess, LcdSvcDisconnect(applet.connection));
  // SetServicePort is not called again, so the new process is reached on the port set in SetUp.
  ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  Applet again;
  ConnectAndOpen(again, L"applet");
  EXPECT_EQ(kLcdSuccess, again.Send(8, 128));
  EXPECT_EQ(8, ShownColumn(emulator));
}

TEST_F(EmulatorClientTest, AStalledServiceTimesOutThenServesAgainWhenResumed) {
  Applet applet;
  ConnectAndOpen(applet, L"applet");
  ASSERT_EQ(kLcdSuccess, applet.Send(5, 128));
  ASSERT_EQ("ok\n", emulator.Control("stall"));
  // The control interface still answers; the service reads neither calls nor new connections.
  EXPECT_EQ(kLcdTimeout, applet.Send(6, 128));
  Applet waiting;
  EXPECT_EQ(kLcdTimeout, waiting.Connect(L"applet"));
  // The display keeps the image from before the stall: the update that timed out has not been
  // taken in.
  EXPECT_EQ(5, ShownColumn(emulator));
  // Works while the service is stalled, so an applet can let go of a connection that timed out and
  // start afresh later.
  EXPECT_EQ(kLcdSuccess, LcdSvcDisconnect(applet.connection));
  ASSERT_EQ("ok\n", emulator.Control("resume"));
  Applet again;
  ConnectAndOpen(again, L"applet");
  EXPECT_EQ(kLcdSuccess, again.Send(8, 128));
  EXPECT_EQ(8, ShownColumn(emulator));
}

// A raw connection to the service that sends what a test gives it.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port) {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A service that stops reading must not hold a sending test for good.
    SetSendTimeout(socket_, 10000);
    // The result is only stored, since a constructor cannot return it. A test asks Connected().
    connected_ = connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawPeer() { CloseSocket(socket_); }
  bool Connected() const { return connected_; }
  // The result of the sending is not looked at. The service may close the connection partway
  // through, and ClosedByService is what tells a test about that.
  void Send(const std::vector<uint8_t>& bytes) {
    SendBytes(socket_, bytes.data(), static_cast<int>(bytes.size()));
  }
  // Whether the service closed the connection within the time (reading and dropping whatever
  // it sent before).
  bool ClosedByService(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
      pollfd entry{socket_, POLLIN, 0};
      // Waits in steps of 50 ms, so the deadline is overrun by about one step at most. A timeout
      // and a failed poll both go round again.
      if (PollSockets(&entry, 1, 50) <= 0) continue;
      char chunk[4096];
      // 0 is an orderly close and a negative result an error such as a reset. Either one counts as
      // closed.
      if (ReceiveBytes(socket_, chunk, sizeof chunk) <= 0) return true;
    }
    return false;
  }

 private:
  SocketHandle socket_ = kInvalidSocket;
  bool connected_ = false;
};

// Fills in the same name for every type and leaves the other fields at their defaults, so the
// result is a well-formed message whose only fault, if any, is when it is sent or by whom.
std::vector<uint8_t> Encoded(WireType type, uint32_t id) {
  WireMessage m;
  m.type = type;
  m.id = id;
  m.name = "raw";
  std::vector<uint8_t> bytes;
  EncodeWireMessage(m, bytes);
  return bytes;
}

TEST_F(EmulatorClientTest, HostileBytesCloseOnlyTheirOwnConnection) {
  Applet good;
  ConnectAndOpen(good, L"good");
  ASSERT_EQ(kLcdSuccess, good.Send(3, 128));

  const std::vector<uint8_t> connect = Encoded(WireType::kConnect, 1);
  const std::vector<uint8_t> update = Encoded(WireType::kUpdateBitmap, 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each of these must cost the peer its connection. The last two are properly encoded and wrong
  // only in direction or order.
  std::vector<Case> closing = {
      {"garbage", std::vector<uint8_t>(300, 0x5A)},
      {"an oversized length", {0xFF, 0xFF, 0xFF, 0x7F, 6, 0, 0, 0, 1, 0, 0, 0}},
      {"an unknown type", {8, 0, 0, 0, 0x42, 0, 0, 0, 1, 0, 0, 0}},
      {"a reply sent to the service", Encoded(WireType::kOpenReply, 1)},
      {"a request before Connect", update},
  };
  // Here the peer has already been accepted as an applet when the garbage arrives, unlike in the
  // other cases.
  std::vector<uint8_t> connectThenGarbage = connect;
  connectThenGarbage.insert(connectThenGarbage.end(), 50, 0xFF);
  closing.push_back({"garbage after a good Connect", connectThenGarbage});
  for (Case& c : closing) {
    SCOPED_TRACE(c.what);
    RawPeer peer(emulator.ServicePort());
    ASSERT_TRUE(peer.Connected());
    peer.Send(c.bytes);
    EXPECT_TRUE(peer.ClosedByService());
    // Checked after each case: the applet that was there first keeps its connection and is still
    // served.
    EXPECT_EQ(kLcdSuccess, good.Send(3, 128));
  }
  {
    // Truncated messages, and a peer that stalls halfway: the service waits for the rest
    // without stopping for anyone else.
    RawPeer truncated(emulator.ServicePort());
    // Only the first 7 bytes of a Connect message. An unfinished message is no reason to close, so
    // the last check of this block expects the connection to be open after 200 ms.
    truncated.Send(std::vector<uint8_t>(connect.begin(), connect.begin() + 7));
    RawPeer stalled(emulator.ServicePort());
    stalled.Send(connect);
    // This peer has connected properly and then stops 100 bytes into an update.
    stalled.Send(std::vector<uint8_t>(update.begin(), update.begin() + 100));
    EXPECT_EQ(kLcdSuccess, good.Send(4, 128));
    EXPECT_EQ(4, ShownColumn(emulator));
    EXPECT_FALSE(truncated.ClosedByService(std::chrono::milliseconds(200)));
  }
  {
    // A peer that floods the service with requests and never reads the replies: the service
    // keeps answering the others (and lets the flood go once too much is left unread).
    RawPeer greedy(emulator.ServicePort());
    greedy.Send(connect);
    std::vector<uint8_t> many;
    for (uint32_t i = 0; i < 20000; ++i) {
      // Connect used id 1, so the requests are numbered from 2 to 20001.
      const std::vector<uint8_t> enumerate = Encoded(WireType::kEnumerate, i + 2);
      many.insert(many.end(), enumerate.begin(), enumerate.end());
    }
    // Sends on a thread of its own, because sending can block while the service is not reading.
    // Meanwhile this thread checks that the other applet gets its answers.
    std::thread sender([&greedy, &many] { greedy.Send(many); });
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kLcdSuccess, good.Send(5, 128));
    // The thread uses greedy and many by reference, so it must end before they go out of scope,
    // and destroying a running std::thread would end the program. The loop above uses EXPECT, so a
    // failed update still reaches this line.
    sender.join();
  }
  // Uses a new column, so the check below proves that this update arrived after all the hostile
  // peers.
  EXPECT_EQ(kLcdSuccess, good.Send(6, 128));
  EXPECT_EQ(6, ShownColumn(emulator));
  EXPECT_EQ(0u, good.Buttons());
}

}  // namespace
