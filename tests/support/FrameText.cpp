#include "tests/support/FrameText.h"

std::string FrameText(const DeviceBitmap& image) {
  static const char* const kCells[4] = {" ", "\u2584", "\u2580", "\u2588"};
  std::string text;
  for (int y = 0; y < kLcdHeight; y += 2) {
    for (int x = 0; x < kLcdWidth; ++x) {
      const bool top = IsLitPixel(image.pixels[y * kLcdWidth + x]);
      const bool bottom = y + 1 < kLcdHeight && IsLitPixel(image.pixels[(y + 1) * kLcdWidth + x]);
      text += kCells[(top ? 2 : 0) | (bottom ? 1 : 0)];
    }
    text += '\n';
  }
  return text;
}
