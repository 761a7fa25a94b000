// The emulator's work for each picture an applet sends, without a reel and with one recording,
// as the service's thread does it (the core, its observers, the reel's encoding and writing).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"

namespace {

// Pictures like the flight pages': a fixed frame and a block of changing "digits" (random
// pixels, which deflate worse than real digits do), a third of the LCD wide.
std::vector<DeviceBitmap> Pictures() {
  std::mt19937 random(7);
  std::vector<DeviceBitmap> pictures(16);
  for (DeviceBitmap& image : pictures) {
    image.format = kDeviceBitmapFormat;
    for (int x = 0; x < kLcdWidth; ++x) image.pixels[x] = image.pixels[42 * kLcdWidth + x] = 255;
    for (int y = 4; y < 28; ++y) {
      for (int x = 60; x < 120; ++x) image.pixels[y * kLcdWidth + x] = random() % 3 == 0 ? 255 : 0;
    }
  }
  return pictures;
}

void PictureShown(benchmark::State& state) {
  EmulatorCore core;
  ReelRecorder recorder(core);
  core.AddObserver(&recorder);
  int32_t applet = -1, device = -1;
  core.Connect(
      "bench", [] {}, applet);
  core.Open(applet, 0, device);
  const std::vector<DeviceBitmap> pictures = Pictures();
  std::string error;
  const ReelRecorder::Id reel = state.range(0) ? recorder.StartMemory(uint64_t{1} << 32, error) : 0;
  size_t i = 0;
  for (auto _ : state) {
    core.UpdateBitmap(applet, device, pictures[i++ % pictures.size()], 128);
  }
  if (reel) {
    const std::optional<ReelResult> result = recorder.Stop(reel);
    state.counters["bytes_per_frame"] = static_cast<double>(result->bytes) / result->frames;
  }
  core.RemoveObserver(&recorder);
}
BENCHMARK(PictureShown)->ArgName("recording")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
