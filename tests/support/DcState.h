// A snapshot of the device-context state a control's OnDraw must leave as it found it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

class LcdCanvas;
class LcdControl;

struct DcState {
  HGDIOBJ font;
  HGDIOBJ pen;
  HGDIOBJ brush;
  HGDIOBJ bitmap;
  int backgroundMode;
  int mapMode;
  COLORREF textColour;
  COLORREF backgroundColour;
  POINT viewportOrigin;
  POINT windowOrigin;
  // Empty when the DC has no clip region; otherwise the region's GetRegionData bytes.
  std::vector<BYTE> clipRegion;

  static DcState Capture(HDC dc);
};

// Success when nothing differs; otherwise the message names each changed field.
::testing::AssertionResult SameDcState(const DcState& before, const DcState& after);

// Runs control.OnDraw(canvas) the way a group does (clip to a rectangle, viewport moved) and
// checks that the device context comes back unchanged.
::testing::AssertionResult DrawKeepsDcState(LcdControl& control, LcdCanvas& canvas);
