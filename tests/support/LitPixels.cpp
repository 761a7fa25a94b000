/*
 * Answers lit-pixel questions by scanning the frame, with IsLitAt as the single test of a pixel.
 * IsLitAt does not check its coordinates, so the loops here keep them inside the frame.
 */
#include "tests/support/LitPixels.h"

#include <algorithm>

bool IsLitAt(const DeviceBitmap& image, int x, int y) {
  return IsLitPixel(image.pixels[y * kLcdWidth + x]);
}

int CountLitPixels(const DeviceBitmap& image, const RECT& area) {
  int count = 0;
  // An area wholly outside the frame leaves the loop empty and counts 0.
  for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, kLcdHeight); ++y) {
    for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, kLcdWidth); ++x) {
      count += IsLitAt(image, x, y);
    }
  }
  return count;
}

int CountLitPixels(const DeviceBitmap& image) {
  return CountLitPixels(image, RECT{0, 0, kLcdWidth, kLcdHeight});
}

RECT LitBounds(const DeviceBitmap& image) {
  // Starts inside out so that the first lit pixel sets all four sides: one at (5, 7) gives {5, 7,
  // 6, 8}.
  RECT bounds = {kLcdWidth, kLcdHeight, 0, 0};
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x) {
      if (!IsLitAt(image, x, y)) continue;
      bounds.left = std::min<LONG>(bounds.left, x);
      bounds.top = std::min<LONG>(bounds.top, y);
      bounds.right = std::max<LONG>(bounds.right, x + 1);
      bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
    }
  }
  // A lit pixel makes right at least 1, so 0 means that none was found.
  return bounds.right == 0 ? RECT{0, 0, 0, 0} : bounds;
}
