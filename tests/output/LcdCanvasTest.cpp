#include "output/LcdCanvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LcdCanvas, DeviceBitmapStartsWithFormatWordOne) {
  LcdCanvas canvas;
  ASSERT_EQ(canvas.Initialize(kLcdWidth, kLcdHeight), S_OK);
  const DeviceBitmap* image = canvas.GetDeviceBitmap();
  ASSERT_NE(image, nullptr);
  const uint8_t expected[4] = {1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(image, expected, 4), 0);
}

TEST(LcdCanvas, ClearDarkensEveryPixelAndDrawPixelLightsOne) {
  LcdCanvas canvas;
  ASSERT_EQ(canvas.Initialize(kLcdWidth, kLcdHeight), S_OK);
  canvas.BeginDraw();
  canvas.FillRectangle(0, 0, kLcdWidth, kLcdHeight);
  canvas.Clear();
  canvas.DrawPixel(0, 0, 1);
  canvas.EndDraw();
  const DeviceBitmap* image = canvas.GetDeviceBitmap();
  EXPECT_TRUE(IsLitPixel(image->pixels[0]));
  for (int i = 1; i < kLcdPixelCount; ++i) ASSERT_FALSE(IsLitPixel(image->pixels[i])) << i;
}

}  // namespace
