// flightlcd.exe fed by a running FlightGear (started by flightgear-flight-test): page 0 shows what
// the project's own formatting makes of the datagrams FlightGear sends, captured beside the applet.
// The emulator's helper brings the socket header, which must come before windows.h.
#include "tests/tools/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>

#include "app/DecodeDatagram.h"
#include "app/TelemetryReceiver.h"
#include "app/FlightPages.h"
#include "app/ValueFormat.h"
#include "lcdsvc/LcdScriptedService.h"
#include "tests/e2e/AppletProcess.h"
#include "tests/e2e/EmulatorImage.h"

namespace {

using Clock = std::chrono::steady_clock;
// FlightGear is already sending when this test starts; its flight model may still be starting.
constexpr auto kFlightPatience = std::chrono::seconds(90);
// The applet and the capture may be a few datagrams apart: FlightGear's two outputs keep their
// own timers, and the image is read while datagrams go on arriving.
constexpr std::size_t kRecentDatagrams = 6;
// Page 0 must match this many different datagrams: it follows the flight, not one moment of it.
constexpr int kMatchesWanted = 5;

// The copy of FlightGear's datagrams sent to the port that the test script chose.
class Capture {
 public:
  explicit Capture(unsigned short port) {
    StartSockets();
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Short, so that reading the screen between datagrams is not held up.
    SetReceiveTimeout(socket_, 20);
  }
  ~Capture() { CloseSocket(socket_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  bool IsBound() const { return bound_; }

  // Takes what has arrived; each whole datagram's record joins the recent ones.
  void Drain() {
    char buffer[TelemetryReceiver::kLargestDatagram + 1];
    for (;;) {
      const int size = recv(socket_, buffer, TelemetryReceiver::kLargestDatagram, 0);
      if (size <= 0) return;
      buffer[size] = '\0';
      ++received;
      TelemetryRecord record;
      if (DecodeDatagram(buffer, record) != kTelemetryFieldCount) continue;
      ++decoded;
      recent.push_back(record);
      if (recent.size() > kRecentDatagrams) recent.pop_front();
    }
  }

  int received = 0;
  int decoded = 0;
  std::deque<TelemetryRecord> recent;

 private:
  SocketHandle socket_;
  bool bound_ = false;
};

// Page 0 as the applet's own page code draws it for a record, over the scripted service.
class ExpectedPage0 {
 public:
  ExpectedPage0() {
    service_.Install();
    applet_.Initialize(L"expected", FALSE, FALSE, nullptr, kLcdWidth, kLcdHeight);
    pages_.Build();
    applet_.SelectPage(0);
    applet_.Update();
  }
  DeviceBitmap Of(const TelemetryRecord& record) {
    pages_.Refresh(record);
    applet_.Update();
    return *service_.LastBitmap();
  }

 private:
  LcdScriptedService service_;
  LcdApplet applet_;
  FlightPages pages_{applet_};
};

// Speed, altitude and heading as the page shows them: what tells the moments of a flight apart.
std::string Moment(const TelemetryRecord& r) {
  ValueText speed, altitude, heading;
  FormatSpeed(r.ias, speed);
  FormatAltitude(r.asl, r.agl, altitude);
  FormatHeading(r.hdg, heading);
  return std::string("speed ") + speed + " altitude " + altitude + " heading " + heading;
}

// The flight model runs once the aircraft moves; before, FlightGear sends its properties at 0.
bool Flying(const TelemetryRecord& r) { return r.ias > 1; }

TEST(FlightgearFlightTest, PageZeroShowsTheValuesFlightGearSends) {
  const char* port = std::getenv("FLIGHTLCD_FGFS_CAPTURE_PORT");
  ASSERT_NE(port, nullptr) << "run by flightgear-flight-test, which starts FlightGear";
  Capture capture(static_cast<unsigned short>(std::atoi(port)));
  ASSERT_TRUE(capture.IsBound()) << "capture port " << port;
  EmulatorProcess emulator;
  ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  AppletProcess applet;
  ASSERT_TRUE(applet.Start("127.0.0.1:" + std::to_string(emulator.ServicePort())))
      << "flightlcd.exe did not start: error " << applet.StartError();

  ExpectedPage0 expected;
  std::set<std::string> matched;
  DeviceBitmap image{};
  const auto end = Clock::now() + kFlightPatience;
  while (static_cast<int>(matched.size()) < kMatchesWanted && Clock::now() < end) {
    capture.Drain();
    if (!ReadShownImage(emulator, image)) continue;
    for (const TelemetryRecord& record : capture.recent) {
      if (Flying(record) && LitAlike(expected.Of(record), image)) matched.insert(Moment(record));
    }
  }
  std::printf(
      "datagrams captured beside the applet: %d, decoded whole: %d; page 0 matched %zu "
      "different ones\n",
      capture.received, capture.decoded, matched.size());
  EXPECT_EQ(capture.decoded, capture.received) << "every datagram decodes to all its fields";
  ASSERT_FALSE(capture.recent.empty())
      << "no datagram came from FlightGear within " << kFlightPatience.count() << " s";
  const TelemetryRecord& latest = capture.recent.back();
  EXPECT_TRUE(Flying(capture.recent.back())) << "FlightGear's flight model never ran";
  EXPECT_GE(static_cast<int>(matched.size()), kMatchesWanted)
      << "page 0 did not follow the flight; the latest datagram shows " << Moment(latest);
  if (static_cast<int>(matched.size()) < kMatchesWanted) {
    EXPECT_TRUE(SameLitPixels(expected.Of(latest), image, "flightgear-page0"));
  }
  applet.Terminate();
  emulator.Stop();
}

}  // namespace
