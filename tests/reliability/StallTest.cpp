// A service that stops reading: the applet's loop goes on and draws as soon as it reads again.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/reliability/PacedStream.h"
#include "tests/reliability/RigTest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 50;
constexpr auto kPatience = std::chrono::seconds(10);

uint64_t Connects(AppletRig& rig) {
  uint64_t connects = 0;
  for (const AppletCount& a : rig.Control().Applets(AppletRig::kDisplayName)) {
    connects = std::max(connects, a.connects);
  }
  return connects;
}

// Until the applet has taken every datagram waiting for it; false after the patience.
bool AwaitEmptyQueue() {
  const auto end = Clock::now() + kPatience;
  while (TelemetryStream::Queue().queuedBytes > 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

TEST_F(RigTest, AStalledServiceCostsTheLoopOneTimeOutAPass) {
  const uint64_t seconds = RunSize("FLIGHTLCD_STALL_SECONDS", 3);
  PacedStream stream(kRate, 0);
  ASSERT_TRUE(rig.WaitForFrames(5, kPatience));
  const uint64_t connectsBefore = Connects(rig);
  const PortQueue before = TelemetryStream::Queue();
  ASSERT_EQ("ok\n", rig.Control().Command("stall"));
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const PortQueue stalled = TelemetryStream::Queue();
  const uint64_t framesBefore = rig.Frames();
  ASSERT_EQ("ok\n", rig.Control().Command("resume"));
  const auto resumed = Clock::now();
  // The requests of the stall are read now, the applet's last image among them; the first new
  // image is one more than those.
  ASSERT_TRUE(rig.WaitForFrames(framesBefore + 2, kPatience)) << "no image after the stall";
  const auto drawing = Clock::now();
  ASSERT_TRUE(AwaitEmptyQueue()) << "the applet did not take the datagrams that waited";
  const auto caughtUp = Clock::now();
  // A few datagrams more, which find the queue empty; the last of them must be on the LCD.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint64_t last = stream.Stop();
  // The connections tried while stalled reach the service only now, each under the name; the
  // last one is the applet's connection from then on.
  const uint64_t retries = Connects(rig) - connectsBefore - 1;

  EXPECT_TRUE(rig.Applet().IsRunning());
  EXPECT_GE(retries, 1u) << "the loop did not go on while the service was stalled";
  EXPECT_TRUE(rig.ShowsDatagram(last)) << "the applet did not catch up with the stream";
  const auto ms = [resumed](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - resumed).count();
  };
  std::printf(
      "stall: %llu s without reading at %.0f datagrams/s; the loop went on, %llu passes "
      "each ended by the 1 s call time-out; the socket then held %lld bytes, %lld "
      "datagrams dropped; after the service read again: first image in %.1f ms, every "
      "waiting datagram taken in %.1f ms, the last datagram's values shown\n",
      static_cast<unsigned long long>(seconds), kRate, static_cast<unsigned long long>(retries + 1),
      stalled.queuedBytes, stalled.drops - before.drops, ms(drawing), ms(caughtUp));
}

}  // namespace
