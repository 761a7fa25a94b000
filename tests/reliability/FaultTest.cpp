// Service faults during a 50/s stream: the applet recovers, and how soon its next image comes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/PacedStream.h"
#include "tests/reliability/RigTest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 50;
// Long enough for several datagrams to meet the fault.
constexpr auto kFaultTime = std::chrono::milliseconds(200);
// Generous for a loaded machine; the figures show how long it really took.
constexpr auto kPatience = std::chrono::seconds(10);

struct Recovery {
  double milliseconds = 0;   // from the service's return to the first new image
  uint64_t datagrams = 0;    // sent in that time
  double afterDatagram = 0;  // from the last of them, which brought the image, to the image
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Largest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

class FaultTest : public RigTest {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    if (HasFatalFailure()) return;
    stream = std::make_unique<PacedStream>(kRate, 0);
    ASSERT_TRUE(rig.WaitForFrames(5, kPatience));
  }

  std::vector<AppletCount> Applets() { return rig.Control().Applets(AppletRig::kDisplayName); }

  // Waits for the first image after the service's return: more frames from an applet that was
  // there at the return, or any from a connection made after it.
  bool AwaitImage(Clock::time_point returned, const std::vector<AppletCount>& atReturn,
                  Clock::time_point& image) {
    std::map<int32_t, uint64_t> framesAtReturn;
    for (const AppletCount& a : atReturn) framesAtReturn[a.id] = a.frames;
    while (Clock::now() - returned < kPatience) {
      for (const AppletCount& a : Applets()) {
        const auto known = framesAtReturn.find(a.id);
        if (a.frames > (known == framesAtReturn.end() ? 0 : known->second)) {
          image = Clock::now();
          return true;
        }
      }
    }
    return false;
  }

  // The faults injected by `fail` have all been answered once their count reached `faults` or
  // the applet's connection ended over them; the applets as they were then.
  bool AwaitFaultsAnswered(int32_t applet, uint64_t faults, std::vector<AppletCount>& now) {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
      now = Applets();
      const auto it = std::find_if(now.begin(), now.end(),
                                   [applet](const AppletCount& a) { return a.id == applet; });
      if (it == now.end() || it->faults >= faults) return true;
    }
    return false;
  }

  // One `fail` command; the return is when the last injected status has been answered.
  void Inject(const std::string& kind, const std::vector<std::string>& commands, uint64_t count) {
    const std::vector<AppletCount> before = Applets();
    ASSERT_FALSE(before.empty());
    for (const std::string& command : commands) ASSERT_EQ("ok\n", rig.Control().Command(command));
    std::vector<AppletCount> atReturn;
    ASSERT_TRUE(AwaitFaultsAnswered(before.back().id, before.back().faults + count, atReturn))
        << kind;
    Measure(kind, Clock::now(), atReturn);
  }

  void Measure(const std::string& kind, Clock::time_point returned,
               const std::vector<AppletCount>& atReturn) {
    Clock::time_point image;
    ASSERT_TRUE(AwaitImage(returned, atReturn, image)) << kind << ": no new image";
    Record(kind, returned, image);
  }

  void Record(const std::string& kind, Clock::time_point returned, Clock::time_point image) {
    const auto ms = [](Clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count();
    };
    Recovery recovery;
    recovery.milliseconds = ms(image - returned);
    recovery.datagrams = stream->DueBy(image) - stream->DueBy(returned);
    recovery.afterDatagram = ms(image - stream->DueTime(stream->DueBy(image) - 1));
    results[kind].push_back(recovery);
    std::this_thread::sleep_for(kFaultTime);
  }

  void TearDown() override {
    if (stream) stream->Stop();
    for (const auto& [kind, recoveries] : results) {
      std::vector<double> times, afterDatagram;
      uint64_t datagrams = 0;
      for (const Recovery& r : recoveries) {
        times.push_back(r.milliseconds);
        afterDatagram.push_back(r.afterDatagram);
        datagrams = std::max(datagrams, r.datagrams);
      }
      std::printf(
          "fault %-34s x%-3zu recovered each time; service back to first new image: median "
          "%.1f ms, max %.1f ms; at most %llu datagram(s) after the return, the image %.1f ms "
          "(max %.1f ms) after the datagram that brought it\n",
          kind.c_str(), times.size(), Median(times), Largest(times),
          static_cast<unsigned long long>(datagrams), Median(afterDatagram),
          Largest(afterDatagram));
    }
  }

  std::unique_ptr<PacedStream> stream;
  std::map<std::string, std::vector<Recovery>> results;
};

TEST_F(FaultTest, TheAppletRecoversFromEveryServiceFault) {
  const uint64_t repeats = RunSize("FLIGHTLCD_FAULT_REPEATS", 1);
  for (uint64_t i = 0; i < repeats; ++i) {
    rig.Emulator().Kill();
    std::this_thread::sleep_for(kFaultTime);
    Clock::time_point back, image;
    ASSERT_TRUE(rig.RestartEmulator(back, image)) << "no image from the restarted emulator";
    Record("emulator killed and restarted", back, image);
    ASSERT_TRUE(rig.Applet().IsRunning());

    ASSERT_EQ("ok\n", rig.Control().Command("unplug"));
    std::this_thread::sleep_for(kFaultTime);
    ASSERT_EQ("ok\n", rig.Control().Command("plug"));
    const auto plugged = Clock::now();
    Measure("unplugged and plugged", plugged, Applets());

    Inject("1167 to an image", {"fail 1 1167 update"}, 1);
    Inject("1167 to three images in a row", {"fail 3 1167 update"}, 3);
    Inject("1167, then 259 to two enumerations", {"fail 1 1167 update", "fail 2 259 enumerate"}, 3);
    Inject("109 to the next call", {"fail 1 109"}, 1);
    Inject("1460 to a button read", {"fail 1 1460 read"}, 1);
    Inject("6 to an image", {"fail 1 6 update"}, 1);
    ASSERT_TRUE(rig.Applet().IsRunning());
  }
}

}  // namespace
