// Draws a caller's icon through its mask at the control's top-left corner.
#pragma once

#include <windows.h>

#include "controls/LcdControl.h"

class LcdIconControl : public LcdControl {
 public:
  void OnDraw(LcdCanvas& canvas) override;

  // The icon stays the caller's. The draw size is independent of the control's size, which only
  // clips.
  void SetIcon(HICON icon, int width, int height);

 private:
  HICON icon_ = nullptr;
  int drawWidth_ = 16;
  int drawHeight_ = 16;
};
