// Questions about which pixels of a frame are lit, phrased so tests need no exact glyph shapes.
#pragma once

#include <windows.h>

#include "lcdsvc/DeviceBitmap.h"

bool IsLitAt(const DeviceBitmap& image, int x, int y);
// Lit pixels inside area (right and bottom exclusive, clipped to the frame).
int CountLitPixels(const DeviceBitmap& image, const RECT& area);
int CountLitPixels(const DeviceBitmap& image);
// The smallest rectangle holding every lit pixel; empty (all zero) when none is lit.
RECT LitBounds(const DeviceBitmap& image);
