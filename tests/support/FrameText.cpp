/*
 * Turns a frame into half-block text and back, packing two pixel rows into each character. Both
 * directions share one cell code: 2 for the upper pixel, 1 for the lower, so 3 is a full block.
 */
#include "tests/support/FrameText.h"

std::string FrameText(const DeviceBitmap& image) {
  static const char* const kCells[4] = {" ", "\u2584", "\u2580", "\u2588"};
  std::string text;
  for (int y = 0; y < kLcdHeight; y += 2) {
    for (int x = 0; x < kLcdWidth; ++x) {
      const bool top = IsLitPixel(image.pixels[y * kLcdWidth + x]);
      // The height is odd, so the last line has no lower row; the bound check keeps the read
      // inside the frame.
      const bool bottom = y + 1 < kLcdHeight && IsLitPixel(image.pixels[(y + 1) * kLcdWidth + x]);
      text += kCells[(top ? 2 : 0) | (bottom ? 1 : 0)];
    }
    text += '\n';
  }
  return text;
}

bool ReadFrameText(const std::string& text, DeviceBitmap& image) {
  // Each cell is a space or a three-byte half or full block; its last byte says which.
  image = DeviceBitmap{kDeviceBitmapFormat, {}};
  size_t at = 0;
  for (int y = 0; y < kLcdHeight; y += 2) {
    for (int x = 0; x < kLcdWidth; ++x) {
      int cell = 0;
      // at moves only past text that matched, so it never exceeds the size and compare cannot
      // throw; text that ends early matches nothing and returns false.
      if (text.compare(at, 1, " ") == 0) {
        at += 1;
      } else if (text.compare(at, 3, "\u2584") == 0) {
        cell = 1, at += 3;
      } else if (text.compare(at, 3, "\u2580") == 0) {
        cell = 2, at += 3;
      } else if (text.compare(at, 3, "\u2588") == 0) {
        cell = 3, at += 3;
      } else {
        return false;
      }
      if (cell & 2) image.pixels[y * kLcdWidth + x] = 255;
      if ((cell & 1) && y + 1 < kLcdHeight) image.pixels[(y + 1) * kLcdWidth + x] = 255;
    }
    if (text.compare(at, 1, "\n") != 0) return false;
    ++at;
  }
  // Text left over after the last line is refused.
  return at == text.size();
}
