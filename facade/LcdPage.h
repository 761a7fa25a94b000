// One page of the facade: a screen that creates its controls, owns them and edits them by handle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "facade/LcdFacadeNumbers.h"
#include "output/LcdScreen.h"

class LcdApplet;

// The address of a control the page created; 0 is no control.
using LcdControlHandle = uintptr_t;

class LcdPage : public LcdScreen {
 public:
  // owner receives the page's soft-button calls, so a page that is shown needs one; width is
  // the progress bars' width.
  LcdPage(LcdApplet* owner, int width, int height);
  // Deletes every control the page made.
  ~LcdPage() override;

  // The page's own geometry stays reachable beside the by-handle forms below.
  using LcdScreen::SetOrigin;
  using LcdScreen::SetVisible;

  // Passes the button to the owner.
  void OnSoftButtonDown(DWORD mask) override;
  void OnSoftButtonUp(DWORD mask) override;

  // The Add and Set calls are LcdApplet's, on this page (see facade/LcdApplet.h).
  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width);
  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width, int lines);
  HRESULT SetText(LcdControlHandle handle, const wchar_t* text);
  LcdControlHandle AddIconControl(HICON icon, int cx, int cy);
  LcdControlHandle AddProgressBar(int style);
  HRESULT SetProgressPos(LcdControlHandle handle, float position);
  HRESULT SetProgressSize(LcdControlHandle handle, int cx, int cy);
  LcdControlHandle AddBitmapControl();
  HRESULT SetBitmap(LcdControlHandle handle, HBITMAP bitmap);
  LcdControlHandle AddHeadingTape(int cx, int cy);
  HRESULT SetHeading(LcdControlHandle handle, float degrees);
  HRESULT SetOrigin(LcdControlHandle handle, int x, int y);
  HRESULT SetVisible(LcdControlHandle handle, BOOL visible);
  // The control the handle names when this page made it and still holds it; else null.
  LcdControl* FindControl(LcdControlHandle handle);

 private:
  LcdControlHandle Adopt(LcdControl* control);
  LcdControl* FindControlOfType(LcdControlHandle handle, int type);

  LcdApplet* owner_;
  int width_;
  int height_;
};
