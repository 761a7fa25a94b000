// Decoding realistic datagrams with DecodeDatagram and with sscanf, and the ratio of the two.
#include "app/DecodeDatagram.h"
#include "fuzz/telemetry/ScanfDatagram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kNumberCount = 38;

// Typical magnitudes of each number in flight, in datagram order: altitudes and distances in
// metres, speeds in m/s, angles in radians, fuel in kg; zero for what is at rest.
constexpr float kMagnitude[kNumberCount] = {
    1500, 1450, 1013, 5,    0.1f, 0.01f, 0.05f, 0.3f,  0.01f, 0,     0,     0.45f, 150,
    160,  155,  1,    0.5f, 3200, 0,     0.8f,  88,    88,    612,   615,   0,     0,
    0,    4.2f, 120,  60,   0,    0,     1.57f, 0.78f, 12500, 1.05f, 4.71f, 0};

// A synthetic flight as the export script writes it: every number with six decimals.
const std::vector<std::string>& Datagrams() {
  static const std::vector<std::string> datagrams = [] {
    std::vector<std::string> result;
    for (int sample = 0; sample < 100; ++sample) {
      std::string text = "src=export.lua;";
      char value[64];
      for (int i = 0; i < kNumberCount; ++i) {
        float v = kMagnitude[i] * (1 + 0.1f * std::sin(0.05f * static_cast<float>(sample + 7 * i)));
        std::snprintf(value, sizeof value, "%s=%f;", kTelemetryFields[i].key,
                      static_cast<double>(v));
        text += value;
      }
      result.push_back(text + "mod=NAV;sub=ROUTE;acs=OFF\n");
    }
    return result;
  }();
  return datagrams;
}

bool SameNumbers(const TelemetryRecord& a, const TelemetryRecord& b) {
  for (int i = 0; i < kNumberCount; ++i) {
    float TelemetryRecord::*number = kTelemetryFields[i].number;
    if (std::memcmp(&(a.*number), &(b.*number), sizeof(float)) != 0) return false;
  }
  return true;
}

// Both ways must read every datagram to the same 38 numbers, or the figures mean nothing.
bool ValuesMatch() {
  for (const std::string& datagram : Datagrams()) {
    TelemetryRecord decoded, scanned;
    int result = DecodeDatagram(datagram.c_str(), decoded);
    int expected = ScanfDatagram(datagram.c_str(), scanned, scanned.mod, scanned.sub, scanned.acs);
    if (result != 41 || expected != 39 || !SameNumbers(decoded, scanned)) {
      std::fprintf(stderr, "values differ for: %s", datagram.c_str());
      return false;
    }
  }
  return true;
}

void Decode(benchmark::State& state) {
  TelemetryRecord record;
  for (auto _ : state) {
    for (const std::string& datagram : Datagrams()) {
      benchmark::DoNotOptimize(DecodeDatagram(datagram.c_str(), record));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Datagrams().size()));
}
BENCHMARK(Decode)->Name("DecodeDatagram");

void Scanf(benchmark::State& state) {
  TelemetryRecord record;
  for (auto _ : state) {
    for (const std::string& datagram : Datagrams()) {
      benchmark::DoNotOptimize(
          ScanfDatagram(datagram.c_str(), record, record.mod, record.sub, record.acs));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Datagrams().size()));
}
BENCHMARK(Scanf)->Name("sscanf");

// The console report, plus a last line with the time per datagram of each and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      nanoseconds_[run.benchmark_name()] = seconds * 1e9 / static_cast<double>(Datagrams().size());
    }
  }
  void PrintRatio() const {
    auto decode = nanoseconds_.find("DecodeDatagram");
    auto scanf = nanoseconds_.find("sscanf");
    if (decode == nanoseconds_.end() || scanf == nanoseconds_.end()) return;
    std::printf(
        "per datagram: DecodeDatagram %.0f ns, sscanf %.0f ns; DecodeDatagram is %.1fx faster\n",
        decode->second, scanf->second, scanf->second / decode->second);
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!ValuesMatch()) return 1;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
