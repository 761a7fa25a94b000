// The applet flightlcd.exe as a user runs it: the emulator program as its LCD service, real UDP
// datagrams to port 6060, soft buttons pressed at the emulator.
// The sender and the emulator's helper bring the socket header, which must come before windows.h.
#include "tests/e2e/DatagramSender.h"
#include "tests/tools/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/AppletTray.h"
#include "app/LivePageFile.h"
#include "app/TelemetryReceiver.h"
#include "tests/e2e/AppletProcess.h"
#include "tests/e2e/EmulatorImage.h"
#include "tests/app/pages/FlightPageCases.h"
#include "tests/app/pages/ScriptedPages.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tools/telemetry-sender/DatagramWriter.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: under Wine on a loaded machine an applet's first image can take well over ten
// seconds, and the bound costs nothing while things work.
constexpr auto kPatience = std::chrono::seconds(30);

// The number after "key=" in the emulator's line for the applet; -1 when there is none.
int Counter(const std::string& applets, const std::string& key) {
  const size_t at = applets.find(" " + key + "=");
  return at == std::string::npos ? -1 : std::atoi(applets.c_str() + at + key.size() + 2);
}

// Another program on a UDP port, on every local address as the receiver binds it.
class UdpPortHolder {
 public:
  explicit UdpPortHolder(unsigned short port) {
    StartSockets();
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = bind(socket_, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
  }
  ~UdpPortHolder() { CloseSocket(socket_); }
  UdpPortHolder(const UdpPortHolder&) = delete;
  UdpPortHolder& operator=(const UdpPortHolder&) = delete;
  bool IsBound() const { return bound_; }

 private:
  SocketHandle socket_;
  bool bound_;
};

class FlightlcdProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    // Wine's server lets go of the last applet's socket a moment after its end; a program that
    // keeps the port would take the datagrams.
    ASSERT_TRUE(WaitFor([] { return UdpPortHolder(TelemetryReceiver::kPort).IsBound(); }))
        << "UDP port 6060 is in use by another program";
    ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  }

  std::string ServiceAddress() const {
    return "127.0.0.1:" + std::to_string(emulator.ServicePort());
  }
  // Started, connected, and its first image (page 0 before any datagram) sent; callers wrap it
  // in ASSERT_NO_FATAL_FAILURE, so that a test whose applet never came up ends there. Once one
  // has not, the later tests fail at once with its cause instead of each waiting as long again.
  void StartApplet(const std::string& arguments = "") {
    static std::string neverCameUp;
    ASSERT_TRUE(neverCameUp.empty()) << "not tried, as an earlier applet " << neverCameUp;
    ASSERT_TRUE(applet.Start(ServiceAddress(), arguments))
        << FLIGHTLCD_APPLET_PATH << " did not start: error " << applet.StartError();
    if (!WaitFor([&] { return Reads() >= 1; })) {
      neverCameUp =
          "sent no image within " + std::to_string(kPatience.count()) + " s: " + Applets();
      FAIL() << "flightlcd.exe " << neverCameUp;
    }
  }
  template <typename Condition>
  bool WaitFor(Condition condition) const {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string Applets() const { return emulator.Control("applets"); }
  // The soft-button reads of the current connection: the last thing each pass of the run loop
  // does with the service, so one more means the pass is over.
  int Reads() const { return Counter(Applets(), "reads"); }
  std::string Control(const std::string& command) const { return emulator.Control(command); }

  // One pass of the run loop for this datagram, waited for.
  ::testing::AssertionResult Pass(const std::string& datagram) const {
    const int before = Reads();
    if (!sender.Send(datagram)) return ::testing::AssertionFailure() << "not sent";
    if (!WaitFor([&] { return Reads() > before; })) {
      return ::testing::AssertionFailure() << "no pass after the datagram: " << Applets();
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Pass(const TelemetryRecord& record) const {
    return Pass(WriteDatagram(record));
  }
  // The emulator shows the committed reference frame of the page (see FlightPageCases.h).
  ::testing::AssertionResult Shows(const std::string& page) const {
    DeviceBitmap image;
    if (!ReadShownImage(emulator, image)) return ::testing::AssertionFailure() << "no image";
    return MatchesReferenceFrame(image, PageReference(page));
  }
  // Waits a bounded time for the page to show, then checks it.
  ::testing::AssertionResult ShowsWithin(const std::string& page) const {
    WaitFor([&] {
      DeviceBitmap image;
      return ReadShownImage(emulator, image) && LooksLikeReferenceFrame(image, PageReference(page));
    });
    return Shows(page);
  }
  // Sends the datagram again and again, as a simulator would, until the emulator shows the page.
  ::testing::AssertionResult ShowsSoon(const std::string& page,
                                       const TelemetryRecord& record) const {
    const std::string datagram = WriteDatagram(record);
    WaitFor([&] {
      sender.Send(datagram);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      DeviceBitmap image;
      return ReadShownImage(emulator, image) && LooksLikeReferenceFrame(image, PageReference(page));
    });
    return Shows(page);
  }

  EmulatorProcess emulator;
  AppletProcess applet;
  DatagramSender sender;
};

TEST_F(FlightlcdProcessTest, BeforeAnyDatagramPageZeroShowsOnlyItsLabels) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  EXPECT_TRUE(Shows("page0-blank"));
  EXPECT_NE(std::string::npos,
            Applets().find("name=\"ZELQUA Mod by Tob_Wrenly\" priority=128 image=1 shown=1"))
      << Applets();
}

TEST_F(FlightlcdProcessTest, EachDatagramShowsItsValuesOnPageZero) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  EXPECT_TRUE(Shows("page0-cruise"));
  ASSERT_TRUE(Pass(kClimb));
  EXPECT_TRUE(Shows("page0-climb"));
}

TEST_F(FlightlcdProcessTest, ButtonOneShowsPageOneWithinTwoDatagramsAndButtonZeroShowsPageZero) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  ASSERT_EQ("ok\n", Control("press 1"));
  ASSERT_TRUE(Pass(kCruise));  // this pass reads the button
  EXPECT_TRUE(Shows("page0-cruise"));
  ASSERT_TRUE(Pass(kCruise));  // and this one switches
  EXPECT_TRUE(Shows("page1-blank"));
  ASSERT_TRUE(Pass(kCruise));
  EXPECT_TRUE(Shows("page1-cruise"));

  ASSERT_EQ("ok\n", Control("release 1"));
  ASSERT_EQ("ok\n", Control("press 0"));
  ASSERT_TRUE(Pass(kCruise));
  ASSERT_TRUE(Pass(kCruise));
  EXPECT_TRUE(Shows("page0-cruise"));
  ASSERT_EQ("ok\n", Control("release 0"));
  ASSERT_TRUE(Pass(kClimb));
  EXPECT_TRUE(Shows("page0-climb"));
}

TEST_F(FlightlcdProcessTest, HoldingButtonsZeroAndOneEndsOnPageOne) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  ASSERT_EQ("ok\n", Control("press 0"));
  ASSERT_EQ("ok\n", Control("press 1"));
  for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(Pass(kCruise));
  EXPECT_TRUE(Shows("page1-blank"));
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(Pass(kCruise));
  EXPECT_TRUE(Shows("page1-cruise"));
}

TEST_F(FlightlcdProcessTest, ReconnectsByItselfToARestartedEmulator) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  ASSERT_TRUE(Shows("page0-cruise"));
  emulator.Kill();
  // Datagrams while the service is away find the connection broken and nobody listening.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(sender.Send(WriteDatagram(kCruise)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(applet.IsRunning());
  ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  EXPECT_TRUE(ShowsSoon("page0-climb", kClimb));
}

TEST_F(FlightlcdProcessTest, UnplugBlanksTheLcdAndPlugBringsTheImageBackOnTheSameConnection) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  ASSERT_EQ("ok\n", Control("unplug"));
  ASSERT_TRUE(sender.Send(WriteDatagram(kCruise)));
  DeviceBitmap image;
  ASSERT_TRUE(ReadShownImage(emulator, image));
  EXPECT_EQ(0, CountLitPixels(image));
  ASSERT_EQ("ok\n", Control("plug"));
  EXPECT_TRUE(ShowsSoon("page0-climb", kClimb));
  EXPECT_EQ(1, Counter(Applets(), "connects")) << Applets();
  EXPECT_EQ(2, Counter(Applets(), "opens")) << Applets();
}

TEST_F(FlightlcdProcessTest, WithPort6060TakenItSaysSoIdlesAndTakesThePortOnceFree) {
  {
    const UdpPortHolder holder(TelemetryReceiver::kPort);
    ASSERT_TRUE(holder.IsBound());
    ASSERT_NO_FATAL_FAILURE(StartApplet());
    EXPECT_TRUE(ShowsWithin("port-taken"));

    // It waits between its tries of the port rather than spinning.
    const double before = applet.MainThreadCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double used = applet.MainThreadCpuSeconds() - before;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(applet.IsRunning());
    EXPECT_TRUE(Shows("port-taken"));
    EXPECT_GE(before, 0.0);
    EXPECT_LT(used, 0.25 * seconds) << used << " s of CPU in " << seconds << " s";
    std::printf("CPU with port 6060 taken: %.3f s in %.1f s (%.3f s before)\n", used, seconds,
                before);
  }
  // The other program has let go: the applet takes the port and shows the flight.
  EXPECT_TRUE(ShowsSoon("page0-cruise", kCruise));
}

TEST_F(FlightlcdProcessTest, EndsWithCodeOneAndNoWindowWhenTheLibraryCannotStart) {
  ASSERT_TRUE(applet.Start("not-an-address"));
  bool window = false;
  DWORD code = 99;
  const auto end = Clock::now() + kPatience;
  while (!applet.WaitForExit(5, code) && Clock::now() < end) {
    window = window || applet.HasVisibleWindow();
  }
  ASSERT_FALSE(applet.IsRunning()) << "it kept running";
  EXPECT_EQ(1u, code) << "a failed start must not look like success";
  EXPECT_FALSE(window);
  EXPECT_EQ("ok\n", Applets()) << "it never reached the service";
}

TEST_F(FlightlcdProcessTest, HelpVersionAndABadOptionOnlyPrintAndNeverReachTheService) {
  const struct {
    const char* arguments;
    DWORD code;
    std::string says;
  } kCases[] = {
      {"--help", 0, "Usage: flightlcd [OPTIONS]"},
      {"--version", 0, std::string("flightlcd ") + FLIGHTLCD_VERSION + "\n"},
      {"--no-such-option", 2,
       "flightlcd: The following argument was not expected: --no-such-option\n"},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(applet.Start(ServiceAddress(), c.arguments)) << c.arguments;
    const std::string output = applet.Output(kPatience.count() * 1000);
    DWORD code = 99;
    ASSERT_TRUE(applet.WaitForExit(0, code)) << c.arguments << ": it kept running";
    EXPECT_EQ(c.code, code) << c.arguments;
    EXPECT_NE(std::string::npos, output.find(c.says)) << c.arguments << " printed: " << output;
  }
  EXPECT_EQ("ok\n", Applets()) << "an applet reached the service";
}

TEST_F(FlightlcdProcessTest, ASecondStartEndsAtOnceSayingSoAndTheFirstStaysOnDisplay) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  AppletProcess second;
  ASSERT_TRUE(second.Start(ServiceAddress())) << "error " << second.StartError();
  const std::string said = second.Output(kPatience.count() * 1000);
  DWORD code = 99;
  ASSERT_TRUE(second.WaitForExit(0, code)) << "the second copy kept running";
  EXPECT_EQ(3u, code);
  EXPECT_NE(std::string::npos, said.find("already running")) << said;
  // It never reached the service: one applet there, the first, shown and served.
  EXPECT_EQ(std::string::npos, Applets().find("ZELQUA", Applets().find("ZELQUA") + 1)) << Applets();
  EXPECT_TRUE(applet.IsRunning());
  ASSERT_TRUE(Pass(kClimb));
  EXPECT_TRUE(Shows("page0-climb"));
}

TEST_F(FlightlcdProcessTest, StopEndsTheRunningAppletSaysSoAndLetsANewOneStart) {
  // The run loop of an applet without datagrams waits in its receive the whole time.
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  AppletProcess stopper;
  ASSERT_TRUE(stopper.Start(ServiceAddress(), "--stop"));
  std::string said = stopper.Output(kPatience.count() * 1000);
  DWORD code = 99;
  ASSERT_TRUE(stopper.WaitForExit(0, code)) << "--stop kept running";
  EXPECT_EQ(0u, code) << said;
  EXPECT_NE(std::string::npos, said.find("stopped")) << said;
  EXPECT_TRUE(applet.WaitForExit(0, code)) << "the applet still runs after --stop said so";
  EXPECT_EQ(0u, code);
  EXPECT_TRUE(WaitFor([&] { return Applets().find("ZELQUA") == std::string::npos; }))
      << "the service still lists the stopped applet: " << Applets();

  ASSERT_TRUE(stopper.Start(ServiceAddress(), "--stop"));
  said = stopper.Output(kPatience.count() * 1000);
  ASSERT_TRUE(stopper.WaitForExit(0, code)) << "--stop kept running";
  EXPECT_EQ(4u, code) << said;
  EXPECT_NE(std::string::npos, said.find("no flightlcd.exe of this user was running")) << said;

  ASSERT_TRUE(WaitFor([] { return UdpPortHolder(TelemetryReceiver::kPort).IsBound(); }))
      << "the stopped applet kept UDP port 6060";
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  EXPECT_TRUE(Shows("page0-cruise"));
}

TEST_F(FlightlcdProcessTest, StopInTheIconsMenuOrAClosingRequestEndsTheApplet) {
  wchar_t display[64] = {};
  GetEnvironmentVariableW(L"DISPLAY", display, 64);
  if (!display[0]) {
    GTEST_SKIP() << "no display for the icon's window; windows.e2e_display_tests gives it one";
  }
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
  } kCases[] = {{"Stop in the menu", WM_COMMAND, AppletTray::kStopCommand},
                {"taskkill's request to close", WM_CLOSE, 0}};
  for (const auto& c : kCases) {
    ASSERT_NO_FATAL_FAILURE(StartApplet());
    ASSERT_TRUE(WaitFor([&] {
      return applet.PostToWindow(AppletTray::kWindowClass, c.message, c.wParam);
    })) << "the applet has no window for its icon";
    DWORD code = 99;
    EXPECT_TRUE(applet.WaitForExit(kPatience.count() * 1000, code))
        << c.what << ": it kept running";
    EXPECT_EQ(0u, code) << c.what;
    EXPECT_TRUE(WaitFor([&] { return Applets().find("ZELQUA") == std::string::npos; }))
        << c.what << ": the service still lists the stopped applet: " << Applets();
  }
}

TEST_F(FlightlcdProcessTest, ASecondStartWithoutAConsoleSaysSoInAMessageBox) {
  wchar_t display[64] = {};
  GetEnvironmentVariableW(L"DISPLAY", display, 64);
  if (!display[0]) {
    GTEST_SKIP() << "no display for a message box; windows.e2e_display_tests gives it one";
  }
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  AppletProcess second;
  ASSERT_TRUE(second.StartDetached(ServiceAddress())) << "error " << second.StartError();
  // The box's texts are those of its children, which it may not have made yet when found.
  HWND box = nullptr;
  std::wstring text;
  const bool said = WaitFor([&] {
    box = second.FindWindowOfClass(L"#32770");
    text.clear();
    if (box) {
      EnumChildWindows(
          box,
          [](HWND child, LPARAM context) -> BOOL {
            wchar_t line[512] = {};
            GetWindowTextW(child, line, 512);
            *reinterpret_cast<std::wstring*>(context) += std::wstring(line) + L"|";
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&text));
    }
    return text.find(L"already running") != std::wstring::npos;
  });
  ASSERT_TRUE(said) << (box ? "the box says: " : "no message box")
                    << std::string(text.begin(), text.end());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 99;
  EXPECT_TRUE(second.WaitForExit(kPatience.count() * 1000, code)) << "OK did not end it";
  EXPECT_EQ(3u, code);
  EXPECT_TRUE(applet.IsRunning());
}

TEST_F(FlightlcdProcessTest, HostileDatagramsChangeNothingAndTheNextGoodOneShows) {
  std::mt19937 random(6060);
  std::string garbage(700, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // Dropped whole, so its values never show.
  std::string oversize = WriteDatagram(kClimb);
  oversize.insert(oversize.size() - 1, TelemetryReceiver::kLargestDatagram + 1 - oversize.size(),
                  'X');
  ASSERT_EQ(1516u, oversize.size());
  const struct {
    const char* name;
    std::string bytes;
  } kHostile[] = {{"empty", ""}, {"1516 bytes", oversize}, {"binary garbage", garbage}};

  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  for (const auto& hostile : kHostile) {
    ASSERT_TRUE(Pass(hostile.bytes)) << hostile.name;
    EXPECT_TRUE(applet.IsRunning()) << hostile.name;
    EXPECT_TRUE(Shows("page0-cruise")) << hostile.name;
  }
  ASSERT_TRUE(Pass(kClimb));
  EXPECT_TRUE(Shows("page0-climb"));
}

TEST_F(FlightlcdProcessTest, ANulEndsTheDatagramThere) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  TelemetryRecord lower = kCruiseAt700;
  lower.ias = 50;
  std::string datagram = WriteDatagram(lower);
  datagram[datagram.find(";mbr=")] = '\0';
  ASSERT_TRUE(Pass(datagram));
  // The altitude came before the NUL; the speed after it did not.
  EXPECT_TRUE(Shows("page0-cruise-700"));
}

TEST_F(FlightlcdProcessTest, AFloodOfTenThousandDatagramsNeitherCrashesNorStallsIt) {
  ASSERT_NO_FATAL_FAILURE(StartApplet());
  ASSERT_TRUE(Pass(kCruise));
  // Garbage of every length from empty to too long, faster than the applet can take it.
  std::mt19937 random(1515);
  std::string bytes;
  for (int i = 0; i < 10000; ++i) {
    bytes.resize(random() % 1600);
    for (char& c : bytes) c = static_cast<char>(random());
    sender.Send(bytes);
  }
  EXPECT_TRUE(ShowsSoon("page0-climb", kClimb));
  EXPECT_TRUE(applet.IsRunning());
}

// A page file the test edits while the applet shows it.
class PageFileProcessTest : public FlightlcdProcessTest {
 protected:
  using FlightlcdProcessTest::ShowsSoon;

  void Write(const std::string& text) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }
  // What the applet shows for the file as it is now and the record, drawn here by the same
  // code: the file's pages, or the pages in use with the error line at its start.
  DeviceBitmap Expected(const std::string& inUse, const TelemetryRecord& record) const {
    ScriptedPages scripted;
    const std::string kept = path + ".in-use";
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << inUse;
    LivePageFile(scripted.pages, kept).Check();
    LivePageFile live(scripted.pages, path);
    live.Check();
    return scripted.Pass(record);
  }
  // Sends the record again and again, as a simulator would, until the emulator shows the frame.
  ::testing::AssertionResult ShowsSoon(const DeviceBitmap& expected, const std::string& name,
                                       const TelemetryRecord& record) const {
    const std::string datagram = WriteDatagram(record);
    DeviceBitmap image{};
    WaitFor([&] {
      sender.Send(datagram);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return ReadShownImage(emulator, image) && LitAlike(expected, image);
    });
    return SameLitPixels(expected, image, name);
  }

  std::string path = std::string(FLIGHTLCD_BINARY_DIR) + "/e2e-pages.toml";
};

TEST_F(PageFileProcessTest, APageFileShowsAndFollowsAGoodABadAndAHalfWrittenEdit) {
  const std::string imperial = ReadSourceFile("pages/english-imperial.toml");
  Write(imperial);
  ASSERT_NO_FATAL_FAILURE(StartApplet("--pages \"" + path + "\""));
  EXPECT_TRUE(ShowsSoon("imperial-page0-cruise", kCruise));

  Write("[[page]]\nitems = [ { label = \"a\", x = 200, y = 0 } ]\n");
  EXPECT_TRUE(ShowsSoon(Expected(imperial, kCruise), "e2e-pages-bad-edit", kCruise))
      << "the imperial pages kept, the error over them";

  const std::string builtIn = ReadSourceFile("pages/default.toml");
  Write(builtIn.substr(0, builtIn.size() / 2));
  EXPECT_TRUE(ShowsSoon(Expected(imperial, kCruise), "e2e-pages-half-written", kCruise));

  Write(builtIn);
  EXPECT_TRUE(ShowsSoon("page0-cruise", kCruise)) << "the mended file's pages";
}

TEST_F(PageFileProcessTest, CheckPagesPrintsEveryErrorOrGoodAndExitsWithItsStatus) {
  Write(
      "[[page]]\nitems = [\n  { label = \"a\", x = 200, y = 0 },\n  { tape = \"ias\", x = 0, y = 0 "
      "},\n]\n");
  ASSERT_TRUE(applet.Start(ServiceAddress(), "--check-pages \"" + path + "\""));
  std::string output = applet.Output(kPatience.count() * 1000);
  DWORD code = 99;
  ASSERT_TRUE(applet.WaitForExit(0, code)) << "it kept running";
  EXPECT_EQ(1u, code);
  EXPECT_EQ(path + ":3:22: x is 200, off the LCD (0 to 159)\n" + path +
                ":4:12: a heading tape shows an angle: hdg, pit or bnk\n",
            output);
  const std::string good = std::string(FLIGHTLCD_SOURCE_DIR) + "/pages/tape-and-bars.toml";
  ASSERT_TRUE(applet.Start(ServiceAddress(), "--check-pages \"" + good + "\""));
  output = applet.Output(kPatience.count() * 1000);
  ASSERT_TRUE(applet.WaitForExit(0, code)) << "it kept running";
  EXPECT_EQ(0u, code);
  EXPECT_EQ(good + ": good, 2 pages\n", output);
  EXPECT_EQ("ok\n", Applets()) << "a check never reaches the service";
}

}  // namespace
