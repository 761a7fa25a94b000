#include "tests/support/TestBitmaps.h"

#include <vector>

HBITMAP MakeTestBitmap(int width, int height, const PixelPredicate& lit) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = lit(x, y) ? 0x00FFFFFF : 0;
  }
  return bitmap;
}

HICON MakeTestIcon(int width, int height, const PixelPredicate& opaque, const PixelPredicate& lit) {
  // A 1-bit mask: a set bit keeps what is under the icon. Rows are padded to 16 bits.
  const int stride = (width + 15) / 16 * 2;
  std::vector<BYTE> mask(static_cast<size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!opaque(x, y)) mask[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = CreateBitmap(width, height, 1, 1, mask.data());
  // Black where the mask keeps the background, so the colour pass leaves it as it is.
  info.hbmColor =
      MakeTestBitmap(width, height, [&](int x, int y) { return opaque(x, y) && lit(x, y); });
  HICON icon = (info.hbmMask && info.hbmColor) ? CreateIconIndirect(&info) : nullptr;
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return icon;
}
