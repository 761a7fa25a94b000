// One pass of the run loop under Wine, framework against bare GDI, and its heap allocations.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/FlightPages.h"
#include "bench/AllocationCount.h"
#include "bench/BareGdiPage.h"
#include "facade/LcdApplet.h"
#include "lcdsvc/LcdScriptedService.h"
#include "tools/telemetry-sender/SyntheticFlight.h"

namespace {

// Moments of the synthetic flight 20 ms apart, as datagrams come at 50 per second, from the
// take-off run on, so that the values change as they do in flight.
constexpr int kRecords = 2000;
constexpr double kFirstSecond = 60;
constexpr double kDatagramSeconds = 0.02;
constexpr int kWarmUpPasses = 500;
constexpr int kBlocks = 40;
constexpr int kBlockPasses = 100;

std::vector<TelemetryRecord> Flight() {
  std::vector<TelemetryRecord> records;
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(SyntheticFlightAt(kFirstSecond + i * kDatagramSeconds));
  }
  return records;
}

double Microseconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The applet as WinMain builds it, with the scripted service in place of the LCD service.
class ScriptedApplet {
 public:
  ScriptedApplet() : pages_(applet_) {}

  bool Start() {
    service_.Install();
    if (applet_.Initialize(L"ZELQUA Mod by Tob_Wrenly", FALSE, FALSE, nullptr, kLcdWidth,
                           kLcdHeight) != S_OK) {
      return false;
    }
    pages_.Build();
    applet_.SelectPage(0);
    applet_.Update();
    const LcdScriptedService::Record* open = service_.LastCall(LcdScriptedService::Call::kOpen);
    device_ = open ? open->device : -1;
    service_.ClearCalls();
    return applet_.IsOpened();
  }

  // The loop's body after the receive.
  void Pass(const TelemetryRecord& record) {
    pages_.Refresh(record);
    pages_.FollowButtons();
    applet_.Update();
  }
  // Keeps the service's record of calls from growing; it keeps its storage.
  void ForgetCalls() { service_.ClearCalls(); }

  // Soft button 1 held for one pass, as the user switches to the engine page.
  void ShowEnginePage(const TelemetryRecord& record) {
    service_.SetButtons(kSoftButton1);
    Pass(record);
    service_.SetButtons(0);
    Pass(record);
    ForgetCalls();
  }

  int ShownPage() const { return pages_.GetShownPage(); }
  int32_t Device() const { return device_; }
  const DeviceBitmap* LastImage() const { return service_.LastBitmap(); }

 private:
  LcdScriptedService service_;
  LcdApplet applet_;
  FlightPages pages_;
  int32_t device_ = -1;
};

// The number of records whose two images differ.
int CountMismatches(ScriptedApplet& applet, BareGdiPage& reference,
                    const std::vector<TelemetryRecord>& flight) {
  int mismatches = 0;
  for (const TelemetryRecord& record : flight) {
    applet.Pass(record);
    const DeviceBitmap framework = *applet.LastImage();
    reference.Pass(record, applet.Device());
    applet.ForgetCalls();
    if (std::memcmp(&framework, &reference.Image(), sizeof framework) != 0) ++mismatches;
  }
  return mismatches;
}

void MeasurePage(ScriptedApplet& applet, const std::vector<TelemetryRecord>& flight) {
  BareGdiPage reference(applet.ShownPage());
  if (!reference.Initialize()) {
    std::puts("the reference drawing could not be set up");
    return;
  }
  const int mismatches = CountMismatches(applet, reference, flight);
  std::vector<double> framework, bare;
  // Reserved, so that the figures' own storage is not counted among the pass's allocations.
  framework.reserve(kBlocks * kBlockPasses);
  bare.reserve(kBlocks * kBlockPasses);
  uint64_t allocations = 0;
  size_t next = 0;
  for (int i = 0; i < kWarmUpPasses; ++i) {
    applet.Pass(flight[next++ % flight.size()]);
    applet.ForgetCalls();
  }
  for (int block = 0; block < kBlocks; ++block) {
    const size_t first = next;
    const uint64_t allocationsBefore = AllocationCount();
    for (int i = 0; i < kBlockPasses; ++i) {
      const LONGLONG start = Now();
      applet.Pass(flight[next++ % flight.size()]);
      framework.push_back(Microseconds(Now() - start));
      applet.ForgetCalls();
    }
    allocations += AllocationCount() - allocationsBefore;
    next = first;
    for (int i = 0; i < kBlockPasses; ++i) {
      const LONGLONG start = Now();
      reference.Pass(flight[next++ % flight.size()], applet.Device());
      bare.push_back(Microseconds(Now() - start));
      applet.ForgetCalls();
    }
  }
  const double frameworkMedian = Median(framework);
  const double bareMedian = Median(bare);
  std::printf(
      "page %d, one pass (format, SetText, Update, Draw, image to the scripted service), "
      "median of %zu: framework %.1f us, bare GDI %.1f us: %.2fx (goal: <= 1.3x)\n",
      applet.ShownPage(), framework.size(), frameworkMedian, bareMedian,
      frameworkMedian / bareMedian);
  std::printf("page %d, images: %s over %zu moments of the flight\n", applet.ShownPage(),
              mismatches == 0 ? "identical" : "DIFFERENT", flight.size());
  if (mismatches) std::printf("  %d of them differ\n", mismatches);
  std::printf(
      "page %d, heap allocations per pass in steady state: %.3f (%llu in %zu passes; "
      "goal: 0)\n",
      applet.ShownPage(), static_cast<double>(allocations) / static_cast<double>(framework.size()),
      static_cast<unsigned long long>(allocations), framework.size());
}

}  // namespace

int main() {
  const std::vector<TelemetryRecord> flight = Flight();
  ScriptedApplet applet;
  if (!applet.Start()) {
    std::puts("the applet did not start against the scripted service");
    return 1;
  }
  MeasurePage(applet, flight);
  applet.ShowEnginePage(flight.front());
  if (applet.ShownPage() != 1) {
    std::puts("soft button 1 did not bring the engine page");
    return 1;
  }
  MeasurePage(applet, flight);
  return 0;
}
