/*
 * Draws black and white pictures with GDI into an 8-bit DIB and copies them into the block that is
 * sent to the LCD. Initialize builds the DC, the palette, the DIB section and the block in turn,
 * and calls Shutdown on any failure, so the canvas is either complete or empty. The drawing calls
 * reach the DIB only between BeginDraw and EndDraw, while it is selected into the memory DC. After
 * EndDraw has flushed GDI, GetDeviceBitmap reads the pixels directly.
 */
#include "output/LcdCanvas.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

// Laid out like a BITMAPINFO with a full palette, since BITMAPINFO itself declares a single colour
// entry. The colours must follow the header directly for the cast in GetBitmapInfo to hold.
struct LcdCanvas::ColourHeader {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr LONG kPelsPerMeter = 3200;
// Palette entries above this one are white, the rest black: the LCD's lit threshold.
constexpr int kLastDarkEntry = 128;

// GDI pads every row of an 8-bit DIB to a multiple of 4 bytes.
int RowStride(int width) { return (width + 3) & ~3; }

}  // namespace

LcdCanvas::~LcdCanvas() { Shutdown(); }

HRESULT LcdCanvas::Initialize(int width, int height) {
  Shutdown();
  width_ = width;
  height_ = height;
  // The product is taken in 64 bits: 65536 x 65536 would overflow an int, but here it is compared
  // with INT_MAX and refused.
  if (width < 1 || height < 1 || static_cast<long long>(RowStride(width)) * height > INT_MAX) {
    Shutdown();
    return E_FAIL;
  }
  memoryDc_ = CreateCompatibleDC(nullptr);
  if (!memoryDc_) {
    Shutdown();
    return E_FAIL;
  }
  colourHeader_ = new (std::nothrow) ColourHeader();
  if (!colourHeader_) {
    Shutdown();
    return E_OUTOFMEMORY;
  }
  BITMAPINFOHEADER& header = colourHeader_->header;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  // A negative height makes the DIB top-down, so the first row in memory is the top one, the order
  // GetDeviceBitmap copies in.
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height);
  header.biXPelsPerMeter = kPelsPerMeter;
  header.biYPelsPerMeter = kPelsPerMeter;
  header.biClrUsed = 256;
  header.biClrImportant = 256;
  for (int i = 0; i < 256; ++i) {
    const BYTE level = i > kLastDarkEntry ? 255 : 0;
    colourHeader_->colours[i] = RGBQUAD{level, level, level, 0};
  }
  void* bits = nullptr;
  // GDI allocates the pixel memory and frees it with the section, so the pointer in bits is valid
  // only until DeleteObject.
  dibSection_ = CreateDIBSection(memoryDc_, GetBitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dibSection_) {
    Shutdown();
    return E_FAIL;
  }
  pixelBits_ = static_cast<BYTE*>(bits);
  deviceBitmap_ = new (std::nothrow) DeviceBitmap;
  if (!deviceBitmap_) {
    Shutdown();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Each member is tested or may be null, so this also clears up after an Initialize that stopped
// halfway. The bitmap is deselected while the DC still exists, and the DC goes last.
void LcdCanvas::Shutdown() {
  delete deviceBitmap_;
  deviceBitmap_ = nullptr;
  if (dibSection_) {
    // A drawing left open still has the DIB selected, and a selected bitmap cannot be deleted.
    if (previousBitmap_) SelectObject(memoryDc_, previousBitmap_);
    DeleteObject(dibSection_);
    dibSection_ = nullptr;
    pixelBits_ = nullptr;
  }
  previousBitmap_ = nullptr;
  delete colourHeader_;
  colourHeader_ = nullptr;
  if (memoryDc_) {
    DeleteDC(memoryDc_);
    memoryDc_ = nullptr;
  }
  width_ = 0;
  height_ = 0;
}

// A non-null previousBitmap_ marks a drawing as open. A second call must not select again, or the
// DIB itself would be saved as the bitmap to restore.
void LcdCanvas::BeginDraw() {
  if (previousBitmap_ || !memoryDc_) return;
  previousBitmap_ = SelectObject(memoryDc_, dibSection_);
  SetTextColor(memoryDc_, kWhite);
  SetBkColor(memoryDc_, kBlack);
}

void LcdCanvas::EndDraw() {
  if (!previousBitmap_) return;
  // GDI may batch its calls; without the flush, reading the pixels directly could miss the latest
  // drawing.
  GdiFlush();
  SelectObject(memoryDc_, previousBitmap_);
  previousBitmap_ = nullptr;
}

void LcdCanvas::Clear() {
  const RECT all = {0, 0, width_, height_};
  FillRect(memoryDc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

DeviceBitmap* LcdCanvas::GetDeviceBitmap() {
  if (!deviceBitmap_) return nullptr;
  deviceBitmap_->format = kDeviceBitmapFormat;
  // Row by row, because rows of a width that is not a multiple of 4 are padded in the DIB;
  // the block takes whole rows of width bytes until its pixels are full.
  const int stride = RowStride(width_);
  int written = 0;
  for (int y = 0; y < height_ && written < kLcdPixelCount; ++y) {
    // The last row is cut when the block fills up. With 6880 pixels and a 100 x 100 canvas, 68
    // whole rows give 6800 and the next gives 80. The block stays the canvas's own and is
    // overwritten by the next call.
    const int count = std::min(width_, kLcdPixelCount - written);
    const BYTE* row = pixelBits_ + static_cast<size_t>(y) * stride;
    std::memcpy(deviceBitmap_->pixels + written, row, count);
    written += count;
  }
  return deviceBitmap_;
}

BITMAPINFO* LcdCanvas::GetBitmapInfo() const {
  return reinterpret_cast<BITMAPINFO*>(colourHeader_);
}

void LcdCanvas::DrawPixel(int x, int y, BYTE on) {
  SetPixel(memoryDc_, x, y, on ? kWhite : kBlack);
}

void LcdCanvas::DrawLine(int x1, int y1, int x2, int y2) {
  const HGDIOBJ previousPen = SelectObject(memoryDc_, GetStockObject(WHITE_PEN));
  MoveToEx(memoryDc_, x1, y1, nullptr);
  // LineTo leaves out the end point: a line from (0,0) to (10,0) lights x 0 to 9.
  LineTo(memoryDc_, x2, y2);
  SelectObject(memoryDc_, previousPen);
}

void LcdCanvas::FillRectangle(int x, int y, int cx, int cy) {
  const HGDIOBJ whiteBrush = GetStockObject(WHITE_BRUSH);
  const HGDIOBJ previousBrush = SelectObject(memoryDc_, whiteBrush);
  // FillRect leaves out the right and bottom edges, so x 10 with cx 5 lights columns 10 to 14.
  const RECT area = {x, y, x + cx, y + cy};
  FillRect(memoryDc_, &area, static_cast<HBRUSH>(whiteBrush));
  SelectObject(memoryDc_, previousBrush);
}

void LcdCanvas::DrawTextAt(int x, int y, const wchar_t* text) {
  if (!text) return;
  const int previousMapMode = SetMapMode(memoryDc_, MM_TEXT);
  const int previousBkMode = SetBkMode(memoryDc_, TRANSPARENT);
  TextOutW(memoryDc_, x, y, text, static_cast<int>(std::wcslen(text)));
  SetMapMode(memoryDc_, previousMapMode);
  SetBkMode(memoryDc_, previousBkMode);
}
