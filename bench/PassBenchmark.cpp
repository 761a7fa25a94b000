// One pass of the run loop under Wine: the framework against the same GDI calls made directly and
// against bare GDI, a page file's page against the built-in page 0, and the heap allocations with
// the scripted service and with the LCD service client against the emulator program.
// The test environment brings the socket header, which must come before windows.h.
#include "tests/lcdsvc/TestEnvironment.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/FlightPages.h"
#include "app/PageFileReader.h"
#include "bench/AllocationCount.h"
#include "bench/BareGdiPage.h"
#include "bench/PartsGdiPage.h"
#include "facade/LcdApplet.h"
#include "lcdsvc/LcdScriptedService.h"
#include "tests/tools/EmulatorProcess.h"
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
// Passes through the service client, each a round trip to the emulator and back.
constexpr int kServicePasses = 2000;
constexpr wchar_t kDisplayName[] = L"ZELQUA Mod by Tob_Wrenly";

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
    if (applet_.Initialize(kDisplayName, FALSE, FALSE, nullptr, kLcdWidth, kLcdHeight) != S_OK) {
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

  // Puts the layout's pages in place of those in use, showing page 0.
  bool Use(const PageLayout& layout) {
    const bool used = pages_.Use(layout);
    // Soft button 0 held for one Update, then followed.
    service_.SetButtons(kSoftButton0);
    applet_.Update();
    pages_.FollowButtons();
    service_.SetButtons(0);
    applet_.Update();
    ForgetCalls();
    return used && ShownPage() == 0;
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

// The number of records whose images differ between the applet and a reference drawing.
template <typename Reference>
int CountMismatches(ScriptedApplet& applet, Reference& reference,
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

void PrintImages(int page, const char* reference, int mismatches, size_t moments) {
  std::printf("page %d, images of %s: %s over %zu moments of the flight\n", page, reference,
              mismatches == 0 ? "identical" : "DIFFERENT", moments);
  if (mismatches) std::printf("  %d of them differ\n", mismatches);
}

// Times a block of passes of one drawing, from the flight's moment at next on.
template <typename Drawing>
void TimeBlock(Drawing pass, ScriptedApplet& applet, const std::vector<TelemetryRecord>& flight,
               size_t next, std::vector<double>& times) {
  for (int i = 0; i < kBlockPasses; ++i) {
    const LONGLONG start = Now();
    pass(flight[next++ % flight.size()]);
    times.push_back(Microseconds(Now() - start));
    applet.ForgetCalls();
  }
}

void MeasurePage(ScriptedApplet& applet, const std::vector<TelemetryRecord>& flight) {
  const int page = applet.ShownPage();
  BareGdiPage bare(page);
  PartsGdiPage parts(page);
  if (!bare.Initialize() || !parts.Initialize()) {
    std::puts("the reference drawings could not be set up");
    return;
  }
  PrintImages(page, "the same GDI calls without the framework",
              CountMismatches(applet, parts, flight), flight.size());
  PrintImages(page, "bare GDI", CountMismatches(applet, bare, flight), flight.size());
  std::vector<double> framework, direct, fewest;
  // Reserved, so that the figures' own storage is not counted among the pass's allocations.
  framework.reserve(kBlocks * kBlockPasses);
  direct.reserve(kBlocks * kBlockPasses);
  fewest.reserve(kBlocks * kBlockPasses);
  uint64_t allocations = 0;
  size_t next = 0;
  for (int i = 0; i < kWarmUpPasses; ++i) {
    applet.Pass(flight[next++ % flight.size()]);
    applet.ForgetCalls();
  }
  const int32_t device = applet.Device();
  for (int block = 0; block < kBlocks; ++block) {
    const uint64_t allocationsBefore = AllocationCount();
    TimeBlock([&](const TelemetryRecord& r) { applet.Pass(r); }, applet, flight, next, framework);
    allocations += AllocationCount() - allocationsBefore;
    TimeBlock([&](const TelemetryRecord& r) { parts.Pass(r, device); }, applet, flight, next,
              direct);
    TimeBlock([&](const TelemetryRecord& r) { bare.Pass(r, device); }, applet, flight, next,
              fewest);
    next += kBlockPasses;
  }
  const double frameworkMedian = Median(framework);
  const double directMedian = Median(direct);
  const double fewestMedian = Median(fewest);
  std::printf(
      "page %d, one pass (format, SetText, Update, Draw, image to the scripted service), "
      "median of %zu: framework %.1f us, bare GDI %.1f us: %.2fx (goal: <= 1.3x)\n",
      page, framework.size(), frameworkMedian, fewestMedian, frameworkMedian / fewestMedian);
  std::printf(
      "page %d, the framework's GDI calls made directly: %.1f us; so the framework's own work "
      "is %.2fx (%.1f us) and the calls the drawing rules make %.2fx bare GDI\n",
      page, directMedian, frameworkMedian / directMedian, frameworkMedian - directMedian,
      directMedian / fewestMedian);
  std::printf(
      "page %d, heap allocations per pass in steady state: %.3f (%llu in %zu passes; "
      "goal: 0)\n",
      page, static_cast<double>(allocations) / static_cast<double>(framework.size()),
      static_cast<unsigned long long>(allocations), framework.size());
}

// Page 0 of pages/english-imperial.toml against the built-in page 0 (the same items in other
// units and words), in rounds that alternate the two so that both see the same machine.
bool MeasurePageFile(ScriptedApplet& applet, const std::vector<TelemetryRecord>& flight) {
  constexpr char kFile[] = "pages/english-imperial.toml";
  std::ifstream file(std::string(FLIGHTLCD_SOURCE_DIR) + "/" + kFile, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const PageFileReading reading = ReadPageFile(text.str());
  if (!reading.errors.empty()) {
    std::printf("%s: %s\n", kFile, DescribePageFileError(kFile, reading.errors.front()).c_str());
    return false;
  }
  const PageLayout layouts[] = {BuiltInPageLayout(), reading.layout};
  constexpr int kRounds = 10;
  std::vector<double> times[2];
  uint64_t allocations = 0;
  for (std::vector<double>& t : times) t.reserve(kRounds * kBlocks / 2 * kBlockPasses);
  size_t next = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      if (!applet.Use(layouts[which])) {
        std::puts("the pages could not be put in place");
        return false;
      }
      for (int i = 0; i < kWarmUpPasses; ++i) {
        applet.Pass(flight[next++ % flight.size()]);
        applet.ForgetCalls();
      }
      for (int block = 0; block < kBlocks / 2; ++block) {
        const uint64_t before = AllocationCount();
        TimeBlock([&](const TelemetryRecord& r) { applet.Pass(r); }, applet, flight, next,
                  times[which]);
        if (which == 1) allocations += AllocationCount() - before;
        next += kBlockPasses;
      }
    }
  }
  const double builtIn = Median(times[0]);
  const double fromFile = Median(times[1]);
  std::printf(
      "page 0 of %s, one pass, median of %zu in %d rounds alternating with the built-in page 0: "
      "%.1f us against %.1f us: %.2fx (goal: <= 1.1x); heap allocations per pass: %.3f (%llu)\n",
      kFile, times[1].size(), kRounds, fromFile, builtIn, fromFile / builtIn,
      static_cast<double>(allocations) / static_cast<double>(times[1].size()),
      static_cast<unsigned long long>(allocations));
  return true;
}

// The applet as WinMain builds it, through the LCD service client against the emulator program:
// what a pass costs and allocates with the real client.
bool MeasureWithTheEmulator(const std::vector<TelemetryRecord>& flight) {
  EmulatorProcess emulator;
  if (!emulator.Start()) {
    std::printf("the emulator did not start: %s\n", EmulatorProcess::ProgramPath().c_str());
    return false;
  }
  SetServicePort(emulator.ServicePort());
  LcdApplet applet;
  FlightPages pages(applet);
  if (applet.Initialize(kDisplayName, FALSE, FALSE, nullptr, kLcdWidth, kLcdHeight) != S_OK) {
    std::puts("the applet did not start with the service client");
    return false;
  }
  pages.Build();
  applet.SelectPage(0);
  applet.Update();
  if (!applet.IsOpened()) {
    std::puts("the applet did not reach the emulator");
    return false;
  }
  auto pass = [&](const TelemetryRecord& record) {
    pages.Refresh(record);
    pages.FollowButtons();
    applet.Update();
  };
  std::vector<double> times;
  times.reserve(kServicePasses);
  for (int page = 0; page < 2; ++page) {
    if (page == 1) {
      emulator.Control("press 1");
      pass(flight.front());
      emulator.Control("release 1");
      pass(flight.front());
      if (pages.GetShownPage() != 1) {
        std::puts("soft button 1 at the emulator did not bring the engine page");
        return false;
      }
    }
    for (int i = 0; i < kWarmUpPasses; ++i) pass(flight[i % flight.size()]);
    times.clear();
    const uint64_t allocationsBefore = AllocationCount();
    for (int i = 0; i < kServicePasses; ++i) {
      const LONGLONG start = Now();
      pass(flight[i % flight.size()]);
      times.push_back(Microseconds(Now() - start));
    }
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    if (!applet.IsOpened()) {
      std::puts("the applet lost the emulator during the passes");
      return false;
    }
    std::printf(
        "page %d, one pass with the LCD service client against the emulator, median of %zu: "
        "%.1f us; heap allocations per pass: %.3f (%llu in %zu passes; goal: 0)\n",
        page, times.size(), Median(times), static_cast<double>(allocations) / times.size(),
        static_cast<unsigned long long>(allocations), times.size());
  }
  return true;
}

}  // namespace

int main() {
  const std::vector<TelemetryRecord> flight = Flight();
  {
    // Its scripted service stands in for the LCD service only while it lives.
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
    if (!MeasurePageFile(applet, flight)) return 1;
  }
  return MeasureWithTheEmulator(flight) ? 0 : 1;
}
