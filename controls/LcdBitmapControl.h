// Fills the control's rectangle from a caller's bitmap, starting at the content offset.
#pragma once

#include <windows.h>

#include "controls/LcdControl.h"

class LcdBitmapControl : public LcdControl {
 public:
  void OnDraw(LcdCanvas& canvas) override;

  // The bitmap stays the caller's; null draws nothing.
  void SetBitmap(HBITMAP bitmap);
  // The BitBlt operation (SRCCOPY at first), passed on unchecked.
  void SetRasterOperation(DWORD rasterOperation);

 protected:
  // Copies the control's width and height from (sourceX, sourceY) of the bitmap to (0, 0).
  void Blit(LcdCanvas& canvas, int sourceX, int sourceY);

  HBITMAP bitmap_ = nullptr;
  DWORD rasterOperation_ = SRCCOPY;
};
