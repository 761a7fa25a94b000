// The flight pages' texts as the applet lays them out, and the surface and font the benchmark's
// reference drawings draw them with.
#pragma once

#include <windows.h>

#include <cstddef>

#include "app/TelemetryRecord.h"
#include "app/ValueFormat.h"

// One static text of a flight page: its box and either a fixed label or the value it formats.
struct FlightPageText {
  using Format = void (*)(const TelemetryRecord&, ValueText&);
  int x, y, width;
  const wchar_t* label;  // null for a value
  Format format;
};

// A facade static text of the smallest size: 12 pixels high, its content lifted by 3.
constexpr int kFlightTextHeight = 12;
constexpr int kFlightTextLift = 3;
constexpr int kFlightTextPoints = 7;
constexpr unsigned kFlightPagePriority = 128;

// The texts of page 0 or 1 in the applet's drawing order; a later one covers an earlier one.
const FlightPageText* FlightPageTexts(int page, size_t& count);

// A memory DC and an 8-bit top-down DIB section of the LCD's size in the canvas's palette
// (entries above 128 white); false when either could not be made.
bool CreateFlightPageSurface(HDC& dc, HBITMAP& dib, const BYTE*& pixels);
// The facade's smallest static text font: the stock GUI font in its face at 7 points.
HFONT CreateFlightTextFont();
