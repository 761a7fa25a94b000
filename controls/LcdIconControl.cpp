/*
 * Draws the icon at its own draw size and then restores the DC's background mode, so later
 * controls find it unchanged.
 */
#include "controls/LcdIconControl.h"

#include "output/LcdCanvas.h"

void LcdIconControl::SetIcon(HICON icon, int width, int height) {
  icon_ = icon;
  drawWidth_ = width;
  drawHeight_ = height;
}

void LcdIconControl::OnDraw(LcdCanvas& canvas) {
  HDC dc = canvas.GetHdc();
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  if (icon_) DrawIconEx(dc, 0, 0, icon_, drawWidth_, drawHeight_, 0, nullptr, DI_NORMAL);
  SetBkMode(dc, previousMode);
}
