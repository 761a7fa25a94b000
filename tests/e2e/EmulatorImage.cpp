// Reading the emulator's "image" answer and comparing frames by their lit pixels.
#include "tests/e2e/EmulatorImage.h"

#include <sstream>

#include "tests/support/FramePng.h"
#include "tests/support/FrameText.h"

// The image is blanked first, so after a false return it holds the rows read so far and zeros
// below them; callers must check the result before using it.
bool ReadShownImage(const EmulatorProcess& emulator, DeviceBitmap& image) {
  image = DeviceBitmap{};
  image.format = kDeviceBitmapFormat;
  // One line of '#' (lit) and '.' per pixel row, top row first, then "ok".
  std::istringstream answer(emulator.Control("image"));
  std::string line;
  for (int y = 0; y < kLcdHeight; ++y) {
    // The exact length keeps line[x] in range below, and an error text or an answer that stops
    // early ends the read here.
    if (!std::getline(answer, line) || line.size() != static_cast<size_t>(kLcdWidth)) return false;
    // Pixels are stored row by row: with a width of 160, x 3 of row 2 lands at 2 * 160 + 3 = 323.
    for (int x = 0; x < kLcdWidth; ++x) image.pixels[y * kLcdWidth + x] = line[x] == '#' ? 255 : 0;
  }
  return std::getline(answer, line) && line == "ok";
}

namespace {

int CountDifferingPixels(const DeviceBitmap& a, const DeviceBitmap& b) {
  int differing = 0;
  for (int i = 0; i < kLcdPixelCount; ++i) {
    // Lit states are compared, not bytes, so two different values on the same side of the
    // threshold count as equal.
    if (IsLitPixel(a.pixels[i]) != IsLitPixel(b.pixels[i])) ++differing;
  }
  return differing;
}

}  // namespace

bool LitAlike(const DeviceBitmap& a, const DeviceBitmap& b) {
  return CountDifferingPixels(a, b) == 0;
}

::testing::AssertionResult SameLitPixels(const DeviceBitmap& expected, const DeviceBitmap& actual,
                                         const std::string& name) {
  const std::string actualPng = WriteFramePng(actual, name);
  const int differing = CountDifferingPixels(expected, actual);
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string expectedPng = WriteFramePng(expected, name + ".expected");
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ\nexpected (" << expectedPng << "):\n"
         << FrameText(expected) << "actual (" << actualPng << "):\n"
         << FrameText(actual);
}
