// The applet end to end on loopback: latency, highest rate, idle CPU time, memory over time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/AppletRig.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

struct Options {
  uint64_t latencyDatagrams = 10000;
  uint64_t memoryDatagrams = 1000000;
  int idleSeconds = 10;
  std::string applet = AppletProcess::DefaultProgram();
};

constexpr double kLatencyRate = 50;
constexpr std::chrono::milliseconds kEagerPolling{2};
constexpr std::chrono::microseconds kPollPause{100};
// Every rate tried is held this long (and for at least kRateDatagrams), far longer than the
// applet's socket buffer could hide.
constexpr double kRateSeconds = 2;
constexpr uint64_t kRateDatagrams = 2000;
constexpr int kAttempts = 3;
// The memory is read after this many datagrams and again after all of them.
constexpr uint64_t kEarlyDatagrams = 1000;

const char kUsage[] =
    "usage: end_to_end_benchmark [--latency-datagrams N] [--memory-datagrams N]\n"
    "                            [--idle-seconds S] [--applet PATH]\n";

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (a == "--latency-datagrams") {
      options.latencyDatagrams = std::strtoull(value, nullptr, 10);
    } else if (a == "--memory-datagrams") {
      options.memoryDatagrams = std::strtoull(value, nullptr, 10);
    } else if (a == "--idle-seconds") {
      options.idleSeconds = std::atoi(value);
    } else if (a == "--applet") {
      options.applet = value;
    } else {
      return false;
    }
  }
  return options.latencyDatagrams > 0 && options.memoryDatagrams > kEarlyDatagrams &&
         options.idleSeconds > 0;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

// Each datagram at its own slot, the next only after the image of this one arrived. The frame
// counter is polled back to back for the first kEagerPolling after the send, where the goal lies,
// so that a latency there is at most one poll late; after that each poll waits kPollPause first,
// so that a late image leaves the processor to the applet and the emulator being measured.
void MeasureLatency(AppletRig& rig, uint64_t count, uint64_t& next) {
  std::vector<double> latencies;
  const uint64_t base = rig.Frames();
  const auto start = Clock::now();
  for (uint64_t i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + duration<double>(static_cast<double>(i) / kLatencyRate));
    const auto sent = rig.Stream().Send(next++);
    while (rig.Frames() < base + i + 1) {
      if (Clock::now() - sent > kEagerPolling) std::this_thread::sleep_for(kPollPause);
      if (Clock::now() - sent > std::chrono::seconds(5)) {
        std::printf("latency: datagram %llu produced no image\n",
                    static_cast<unsigned long long>(i));
        return;
      }
    }
    latencies.push_back(duration<double, std::milli>(Clock::now() - sent).count());
  }
  std::printf(
      "latency, send to image at the emulator, %llu datagrams at %.0f/s: "
      "p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 <= 2 ms)\n",
      static_cast<unsigned long long>(count), kLatencyRate, Percentile(latencies, 0.5),
      Percentile(latencies, 0.99), Percentile(latencies, 1.0));
}

// The images that `count` datagrams sent evenly at `rate` produced.
uint64_t SendAtRate(AppletRig& rig, double rate, uint64_t count, uint64_t& next) {
  std::vector<std::string> datagrams;
  for (uint64_t i = 0; i < count; ++i) datagrams.push_back(TelemetryStream::Datagram(next++));
  const uint64_t base = rig.WaitUntilSettled();
  const auto start = Clock::now();
  for (uint64_t i = 0; i < count; ++i) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                 duration<double>(static_cast<double>(i) / rate));
    while (Clock::now() < due) {
    }
    rig.Stream().SendText(datagrams[i]);
  }
  return rig.WaitUntilSettled() - base;
}

// Whether every datagram sent at this rate produced an image; more images than datagrams mean
// that another program sent to port 6060 meanwhile, and the rate is tried again.
bool KeepsUp(AppletRig& rig, double rate, uint64_t& next) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const uint64_t count = std::max(kRateDatagrams, static_cast<uint64_t>(rate * kRateSeconds));
    const uint64_t drawn = SendAtRate(rig, rate, count, next);
    std::printf("  %6.0f datagrams/s: %llu sent, %llu images\n", rate,
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(drawn));
    if (drawn <= count) return drawn == count;
  }
  return false;
}

// Doubles until a rate loses datagrams, then halves the gap until it is within 5 %.
void MeasureHighestRate(AppletRig& rig, uint64_t& next) {
  double good = 0;
  double bad = 500;
  while (KeepsUp(rig, bad, next)) {
    good = bad;
    bad *= 2;
  }
  while (bad - good > 0.05 * bad) {
    const double middle = (good + bad) / 2;
    (KeepsUp(rig, middle, next) ? good : bad) = middle;
  }
  std::printf(
      "highest rate with an image for every datagram: %.0f datagrams/s "
      "(goal: >= 2000)\n",
      good);
}

void MeasureIdle(AppletRig& rig, int seconds) {
  rig.WaitUntilSettled();
  const uint64_t before = rig.Applet().CpuNanoseconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const uint64_t used = rig.Applet().CpuNanoseconds() - before;
  std::printf(
      "idle: CPU time of flightlcd.exe over %d s without datagrams: %.3f ms "
      "(goal: < 10 ms)\n",
      seconds, static_cast<double>(used) / 1e6);
}

void PrintMemory(uint64_t datagrams, const ProcessMemory& memory) {
  std::printf("memory after %llu datagrams: working set %lld kB, private %lld kB\n",
              static_cast<unsigned long long>(datagrams), memory.residentKb, memory.privateKb);
}

void MeasureMemory(AppletRig& rig, uint64_t count, uint64_t& next) {
  const auto start = Clock::now();
  if (!rig.SendKeepingUp(next, kEarlyDatagrams)) {
    return void(std::puts("memory: the applet stopped drawing"));
  }
  next += kEarlyDatagrams;
  const ProcessMemory early = rig.Applet().Memory();
  if (!rig.SendKeepingUp(next, count - kEarlyDatagrams)) {
    return void(std::puts("memory: the applet stopped drawing"));
  }
  next += count - kEarlyDatagrams;
  const double seconds = duration<double>(Clock::now() - start).count();
  const ProcessMemory late = rig.Applet().Memory();
  PrintMemory(kEarlyDatagrams, early);
  PrintMemory(count, late);
  std::printf("  (%.0f datagrams/s, each one drawn; goal: equal)\n",
              static_cast<double>(count) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  // Each figure as it comes, also into a file: the whole run takes a quarter of an hour.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  AppletRig rig(options.applet);
  std::string error;
  if (!rig.Start(error)) {
    std::fprintf(stderr, "end_to_end_benchmark: %s\n", error.c_str());
    return 1;
  }
  uint64_t next = 0;
  MeasureLatency(rig, options.latencyDatagrams, next);
  MeasureHighestRate(rig, next);
  MeasureIdle(rig, options.idleSeconds);
  MeasureMemory(rig, options.memoryDatagrams, next);
  return rig.Applet().IsRunning() ? 0 : 1;
}
