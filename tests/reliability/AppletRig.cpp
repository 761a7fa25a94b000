// Bringing the flight's processes up and following the applet's frames through the emulator.
#include "tests/reliability/AppletRig.h"

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Long enough for the longest benchmark run; the emulator ends itself after it in any case.
const std::vector<std::string> kEmulatorOptions = {"--lifetime", "7200"};
constexpr auto kStartPatience = std::chrono::seconds(60);
constexpr auto kPortPatience = std::chrono::seconds(60);
// How long the applet may take for its next frame before a wait for it gives up.
constexpr auto kFramePatience = std::chrono::seconds(10);

// Whether something listens on the loopback port.
bool Accepts(uint16_t port) {
  const SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted =
      connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  CloseSocket(s);
  return accepted;
}

}  // namespace

AppletRig::AppletRig(std::string appletProgram)
    : applet_(std::move(appletProgram), emulator_.ServicePort()),
      control_(emulator_.ControlPort(), emulator_.TokenFile()) {}

AppletRig::~AppletRig() {
  applet_.Stop();
  emulator_.Stop();
}

bool AppletRig::Start(std::string& error) {
  if (access(applet_.Program().c_str(), R_OK) != 0) {
    error = "no applet at " + applet_.Program() + " (build the windows tree first)";
    return false;
  }
  if (!emulator_.Start(kEmulatorOptions)) {
    error = "the emulator did not start";
    return false;
  }
  if (!TelemetryStream::WaitForFreePort(kPortPatience)) {
    error = "another program holds UDP port 6060";
    return false;
  }
  if (!applet_.Start()) {
    error = "flightlcd.exe did not start";
    return false;
  }
  // Wine may take long to start it; once it has connected, the first update draws at once,
  // before any datagram.
  if (!WaitForConnect(kStartPatience)) {
    error = applet_.IsRunning() ? "flightlcd.exe did not connect to the emulator within 60 s"
                                : "flightlcd.exe ended";
    return false;
  }
  if (!WaitForFrames(1, kFramePatience)) {
    error = applet_.IsRunning() ? "flightlcd.exe connected but sent no image within 10 s"
                                : "flightlcd.exe ended";
    return false;
  }
  return true;
}

bool AppletRig::RestartEmulator(Clock::time_point& serviceBack, Clock::time_point& firstImage) {
  std::atomic<bool> failed{false};
  bool imaged = false;
  // Start waits for the control interface in steps of its own; the probe does not.
  std::thread probe([&] {
    // Bounded, so that a service port that never accepts ends the test with its cause.
    const auto giveUp = Clock::now() + kStartPatience;
    while (!failed && !Accepts(emulator_.ServicePort())) {
      if (Clock::now() > giveUp) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    serviceBack = Clock::now();
    ControlChannel control(emulator_.ControlPort(), emulator_.TokenFile());
    while (!failed && !imaged && Clock::now() - serviceBack < kFramePatience) {
      imaged = control.Frames(kDisplayName) > 0;
    }
    firstImage = Clock::now();
  });
  const bool started = emulator_.Start(kEmulatorOptions);
  failed = !started;
  probe.join();
  return started && imaged;
}

bool AppletRig::WaitForFrames(uint64_t target, std::chrono::milliseconds patience) {
  const auto end = Clock::now() + patience;
  while (Frames() < target) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool AppletRig::WaitForConnect(std::chrono::milliseconds patience) {
  const auto end = Clock::now() + patience;
  for (;;) {
    for (const AppletCount& applet : control_.Applets(kDisplayName)) {
      if (applet.connects > 0) return true;
    }
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

uint64_t AppletRig::WaitUntilSettled(std::chrono::milliseconds quiet) {
  uint64_t frames = Frames();
  auto since = Clock::now();
  // An applet that never stops drawing is given up on after kFramePatience.
  const auto end = since + kFramePatience;
  while (Clock::now() - since < quiet && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t now = Frames();
    if (now != frames) {
      frames = now;
      since = Clock::now();
    }
  }
  return frames;
}

bool AppletRig::SendKeepingUp(uint64_t first, uint64_t count) {
  const uint64_t base = Frames();
  uint64_t sent = 0;
  uint64_t drawn = 0;
  auto progress = Clock::now();
  while (drawn < count) {
    while (sent < count && sent < drawn + kWindow) stream_.Send(first + sent++);
    const uint64_t now = Frames() - base;
    if (now > drawn) {
      drawn = now;
      progress = Clock::now();
    } else if (Clock::now() - progress > kFramePatience) {
      return false;
    }
  }
  return true;
}

bool AppletRig::ShowsDatagram(uint64_t n) {
  const uint64_t frames = WaitUntilSettled();
  const std::string before = Image();
  stream_.Send(n);
  return WaitForFrames(frames + 1, kFramePatience) && !before.empty() && Image() == before;
}

std::string AppletRig::Image() {
  const std::string answer = control_.Command("image");
  const size_t ok = answer.rfind("ok\n");
  return ok == std::string::npos ? "" : answer.substr(0, ok);
}
