/*
 * Walks the frame row by row and stops at the first pixel that disagrees with the rule. Because
 * the two disagree there, the message derives the actual state by inverting lit(x, y).
 */
#include "tests/support/FramePattern.h"

#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"

::testing::AssertionResult FrameMatchesPattern(const DeviceBitmap& image,
                                               const PixelPredicate& lit) {
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x) {
      if (IsLitAt(image, x, y) == lit(x, y)) continue;
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is " << (lit(x, y) ? "dark" : "lit")
             << ", expected the other\n"
             << FrameText(image);
    }
  }
  return ::testing::AssertionSuccess();
}
