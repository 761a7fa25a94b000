/*
 * Copies the control's rectangle out of a caller's bitmap through a memory DC that lives for one
 * draw.
 */
#include "controls/LcdBitmapControl.h"

#include "output/LcdCanvas.h"

void LcdBitmapControl::SetBitmap(HBITMAP bitmap) { bitmap_ = bitmap; }

void LcdBitmapControl::SetRasterOperation(DWORD rasterOperation) {
  rasterOperation_ = rasterOperation;
}

void LcdBitmapControl::OnDraw(LcdCanvas& canvas) {
  if (!bitmap_) return;
  const POINT& offset = GetContentOffset();
  Blit(canvas, offset.x, offset.y);
}

void LcdBitmapControl::Blit(LcdCanvas& canvas, int sourceX, int sourceY) {
  HDC dc = canvas.GetHdc();
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, bitmap_);
  BitBlt(dc, 0, 0, GetWidth(), GetHeight(), source, sourceX, sourceY, rasterOperation_);
  // GDI lets a bitmap be selected into one DC at a time, so it is released for the next draw.
  SelectObject(source, previous);
  DeleteDC(source);
}
