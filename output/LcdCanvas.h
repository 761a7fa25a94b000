// A screen's drawing surface: an 8-bit DIB in a memory DC, and the DeviceBitmap made from it.
#pragma once

#include <windows.h>

#include "lcdsvc/DeviceBitmap.h"

class LcdCanvas {
 public:
  LcdCanvas() = default;
  virtual ~LcdCanvas();
  LcdCanvas(const LcdCanvas&) = delete;
  LcdCanvas& operator=(const LcdCanvas&) = delete;

  // 0, E_FAIL (also for a width or height below 1) or E_OUTOFMEMORY; replaces a surface
  // already held. On failure the canvas is empty.
  HRESULT Initialize(int width, int height);
  // Releases the surface and the DC; harmless when empty or twice.
  void Shutdown();

  // Selects the DIB section into the memory DC; a second BeginDraw changes nothing.
  void BeginDraw();
  // Flushes GDI into the pixels and selects the previous bitmap back.
  void EndDraw();
  // Every pixel dark.
  void Clear();

  HDC GetHdc() const { return memoryDc_; }
  // Refreshed from the pixels: rows of width bytes, top row first, never more than the
  // block's 6,880 pixel bytes; meaningful after EndDraw. Null while empty.
  DeviceBitmap* GetDeviceBitmap();
  BITMAPINFO* GetBitmapInfo() const;
  HBITMAP GetBitmapHandle() const { return dibSection_; }

  // Helpers that leave the DC as they found it: a pixel lit when on is not 0, a white line, a
  // lit rectangle cx x cy, a transparent text (null draws nothing). Their coordinates are the
  // DC's logical ones, so within a control's OnDraw they are the control's own (the group has
  // moved the viewport to its origin and clips to its rectangle); on a canvas drawn directly,
  // canvas pixels.
  void DrawPixel(int x, int y, BYTE on);
  void DrawLine(int x1, int y1, int x2, int y2);
  void FillRectangle(int x, int y, int cx, int cy);
  void DrawTextAt(int x, int y, const wchar_t* text);

 private:
  struct ColourHeader;

  int width_ = 0;
  int height_ = 0;
  DeviceBitmap* deviceBitmap_ = nullptr;
  ColourHeader* colourHeader_ = nullptr;
  HDC memoryDc_ = nullptr;
  HBITMAP dibSection_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  BYTE* pixelBits_ = nullptr;
};
