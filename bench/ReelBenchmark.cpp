// The emulator's work for each picture an applet sends, without a reel and with one recording,
// as the service's thread does it (the core, its observers, the reel's encoding and writing): for
// page-like digits drawn here, and for the frames the flight applet drew for recorded flights
// (files of DeviceBitmaps one after another, given as --frames FILE, made by flight_frames.exe).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"

namespace {

// The digits 0 to 9 in 3 x 5 cells, a row of 3 bits each, the leftmost in the top bit.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Draws digit d at x, y, each cell pixel as a 3 x 3 block, as large as the pages' values.
void Digit(DeviceBitmap& image, int d, int x, int y) {
  for (int row = 0; row < 15; ++row) {
    for (int column = 0; column < 9; ++column) {
      const bool lit = (kDigits[d][row / 3] >> (2 - column / 3)) & 1;
      image.pixels[(y + row) * kLcdWidth + x + column] = lit ? 255 : 0;
    }
  }
}

// Pictures like page 0's: three values of four digits that change together (the speed, the
// altitude, the heading), a third of the LCD wide, on a fixed frame.
std::vector<DeviceBitmap> Pictures() {
  std::mt19937 random(7);
  std::vector<DeviceBitmap> pictures(16);
  for (DeviceBitmap& image : pictures) {
    image.format = kDeviceBitmapFormat;
    for (int x = 0; x < kLcdWidth; ++x) image.pixels[x] = image.pixels[42 * kLcdWidth + x] = 255;
    for (int value = 0; value < 3; ++value) {
      for (int place = 0; place < 4; ++place) {
        Digit(image, static_cast<int>(random() % 10), 56 + place * 12, 1 + value * 13);
      }
    }
  }
  return pictures;
}

// Sends the pictures in turn, without a reel (argument 0) or with one recording (1).
void PicturesShown(benchmark::State& state, const std::vector<DeviceBitmap>& pictures) {
  EmulatorCore core;
  ReelRecorder recorder(core);
  const EmulatorCore::ObserverToken observing = core.Observe(&recorder);
  int32_t applet = -1, device = -1;
  core.Connect(
      "bench", [] {}, applet);
  core.Open(applet, 0, device);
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
}

void PictureShown(benchmark::State& state) {
  static const std::vector<DeviceBitmap> pictures = Pictures();
  PicturesShown(state, pictures);
}
BENCHMARK(PictureShown)->ArgName("recording")->Arg(0)->Arg(1);

// The frames of a file, or none when it cannot be read whole.
std::vector<DeviceBitmap> ReadFrames(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<DeviceBitmap> frames;
  DeviceBitmap frame;
  while (file.read(reinterpret_cast<char*>(&frame), sizeof frame)) frames.push_back(frame);
  if (!file.eof() || file.gcount() != 0) frames.clear();
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  // --frames FILE, each a benchmark of its own named after the file; the rest is Google
  // Benchmark's.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") != 0 || i + 1 == argc) {
      rest.push_back(argv[i]);
      continue;
    }
    const std::string path = argv[++i];
    const std::vector<DeviceBitmap> frames = ReadFrames(path);
    if (frames.empty()) {
      std::fprintf(stderr, "reel_benchmark: no whole frames in '%s'\n", path.c_str());
      return 2;
    }
    const std::string name = "FlightFramesShown/" + std::filesystem::path(path).stem().string();
    // The frames are copied into the benchmark.
    benchmark::RegisterBenchmark(name.c_str(), PicturesShown, frames)
        ->ArgName("recording")
        ->Arg(0)
        ->Arg(1);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
