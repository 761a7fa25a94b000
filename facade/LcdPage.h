// One page of the facade: a screen that creates its controls, owns them and edits them by handle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "output/LcdScreen.h"

class LcdApplet;

// The address of a control the page created; 0 is no control.
using LcdControlHandle = uintptr_t;

class LcdPage : public LcdScreen {
 public:
  LcdPage(LcdApplet* owner, int width, int height);
  ~LcdPage() override;

  // The page's own geometry stays reachable beside the by-handle forms below.
  using LcdScreen::SetOrigin;
  using LcdScreen::SetVisible;

  void OnSoftButtonDown(DWORD mask) override;
  void OnSoftButtonUp(DWORD mask) override;

  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width);
  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width, int lines);
  HRESULT SetText(LcdControlHandle handle, const wchar_t* text);
  LcdControlHandle AddIconControl(HICON icon, int cx, int cy);
  LcdControlHandle AddProgressBar(int style);
  HRESULT SetProgressPos(LcdControlHandle handle, float position);
  HRESULT SetProgressSize(LcdControlHandle handle, int cx, int cy);
  LcdControlHandle AddBitmapControl();
  HRESULT SetBitmap(LcdControlHandle handle, HBITMAP bitmap);
  HRESULT SetOrigin(LcdControlHandle handle, int x, int y);
  HRESULT SetVisible(LcdControlHandle handle, BOOL visible);
  LcdControl* FindControl(LcdControlHandle handle);

 private:
  LcdControlHandle Adopt(LcdControl* control);
  LcdControl* FindControlOfType(LcdControlHandle handle, int type);

  LcdApplet* owner_;
  int width_;
  int height_;
};
