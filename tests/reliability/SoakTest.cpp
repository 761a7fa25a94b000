// A long stream as fast as the applet draws: every datagram drawn, memory flat, the last shown.
#include <cstdio>

#include "tests/reliability/RigTest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kWarmUp = 1000;
// Far more than a run of the test command could add without a leak, far less than one pass's
// leak over it would.
constexpr long long kMemoryMarginKb = 2048;

TEST_F(RigTest, SoakDrawsEveryDatagramWithFlatMemory) {
  const uint64_t count = RunSize("FLIGHTLCD_SOAK_DATAGRAMS", 3000);
  ASSERT_GT(count, kWarmUp);
  ASSERT_TRUE(rig.SendKeepingUp(0, kWarmUp));
  const ProcessMemory early = rig.Applet().Memory();
  const auto start = Clock::now();
  ASSERT_TRUE(rig.SendKeepingUp(kWarmUp, count - kWarmUp)) << "the applet stopped drawing";
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const ProcessMemory late = rig.Applet().Memory();

  EXPECT_TRUE(rig.Applet().IsRunning());
  EXPECT_TRUE(rig.ShowsDatagram(count - 1));
  EXPECT_LT(late.privateKb - early.privateKb, kMemoryMarginKb);
  std::printf(
      "soak: %llu datagrams, each one drawn, at %.0f datagrams/s; private memory %lld kB "
      "after 1,000 and %lld kB at the end, working set %lld kB and %lld kB\n",
      static_cast<unsigned long long>(count), static_cast<double>(count - kWarmUp) / seconds,
      early.privateKb, late.privateKb, early.residentKb, late.residentKb);
}

}  // namespace
