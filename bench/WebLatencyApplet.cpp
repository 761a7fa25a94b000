// An applet for the web view's latency: numbered pictures, each bitmap call's wall-clock time.
//
// usage: web_latency_applet FRAMES INTERVAL_MS   (the service from LCDSVC_ADDRESS)
// Frame N carries N in the top row's first 16 pixels (the leftmost the highest bit) and a block
// that moves, so that no two pictures are equal. For each frame it prints
// "frame N at T" with T the wall-clock time in microseconds just before LcdSvcUpdateBitmap:
// a browser on the same machine stamps its paints with the same clock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "lcdsvc/LcdSvc.h"

namespace {

constexpr int kNumberBits = 16;

void Draw(DeviceBitmap& image, unsigned frame) {
  std::memset(&image, 0, sizeof image);
  image.format = kDeviceBitmapFormat;
  for (int bit = 0; bit < kNumberBits; ++bit) {
    if (frame & (1u << (kNumberBits - 1 - bit))) image.pixels[bit] = 255;
  }
  const int x = static_cast<int>(frame % 140);
  for (int row = 8; row < 36; ++row) {
    for (int column = x; column < x + 20; ++column) image.pixels[row * kLcdWidth + column] = 255;
  }
}

long long WallMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: web_latency_applet FRAMES INTERVAL_MS\n", stderr);
    return 2;
  }
  const unsigned frames = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const int intervalMs = std::atoi(argv[2]);
  if (frames == 0 || frames >= (1u << kNumberBits) || intervalMs <= 0) {
    std::fputs("web_latency_applet: FRAMES from 1 to 65535, INTERVAL_MS above 0\n", stderr);
    return 2;
  }
  LcdConnectContext connect{L"web latency", 0, 0, nullptr, nullptr, -1};
  LcdDeviceDescription description{};
  if (LcdSvcInit() != kLcdSuccess || LcdSvcConnectW(&connect) != kLcdSuccess ||
      LcdSvcEnumerate(connect.connection, 0, &description) != kLcdSuccess) {
    std::fputs("web_latency_applet: no LCD service\n", stderr);
    return 1;
  }
  LcdOpenContext open{connect.connection, 0, nullptr, nullptr, -1};
  if (LcdSvcOpen(&open) != kLcdSuccess) {
    std::fputs("web_latency_applet: the device does not open\n", stderr);
    return 1;
  }
  // Printed at the end, so that writing does not delay the calls.
  std::vector<long long> sentAt(frames + 1);
  DeviceBitmap image{};
  auto next = std::chrono::steady_clock::now();
  for (unsigned frame = 1; frame <= frames; ++frame) {
    Draw(image, frame);
    sentAt[frame] = WallMicroseconds();
    if (LcdSvcUpdateBitmap(open.device, &image, 128) != kLcdSuccess) {
      std::fputs("web_latency_applet: a bitmap call failed\n", stderr);
      return 1;
    }
    next += std::chrono::milliseconds(intervalMs);
    std::this_thread::sleep_until(next);
  }
  for (unsigned frame = 1; frame <= frames; ++frame) {
    std::printf("frame %u at %lld\n", frame, sentAt[frame]);
  }
  LcdSvcDisconnect(connect.connection);
  LcdSvcDeInit();
  return 0;
}
