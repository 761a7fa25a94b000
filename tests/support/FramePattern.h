// Checks a whole frame against a rule that says which pixels should be lit.
#pragma once

#include <gtest/gtest.h>

#include "lcdsvc/DeviceBitmap.h"
#include "tests/support/TestBitmaps.h"

// Success when every pixel is lit exactly where lit(x, y) holds; otherwise names the first pixel
// that differs and shows the frame.
::testing::AssertionResult FrameMatchesPattern(const DeviceBitmap& image,
                                               const PixelPredicate& lit);
