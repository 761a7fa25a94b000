// The image the LCD service accepts: a format word, then the 160 x 43 pixels one byte each.
#pragma once

#include <cstdint>

constexpr int kLcdWidth = 160;
constexpr int kLcdHeight = 43;
constexpr int kLcdPixelCount = kLcdWidth * kLcdHeight;
constexpr uint32_t kDeviceBitmapFormat = 1;

// Crosses to the service byte by byte: the format word is little-endian, rows run top-down.
struct DeviceBitmap {
  uint32_t format;
  uint8_t pixels[kLcdPixelCount];
};
static_assert(sizeof(DeviceBitmap) == 6884, "the service expects 6,884 bytes");

// Pixel bytes are palette indices; the palette lights every entry above 128.
inline bool IsLitPixel(uint8_t value) { return value > 128; }
