// The two flight pages' texts, in the order and at the places FlightPages gives them.
#include "bench/FlightPageLayout.h"

#include <cwchar>
#include <iterator>

#include "lcdsvc/DeviceBitmap.h"

namespace {

// Two constant tables describe the pages, each entry carrying either a fixed label or one of these
// small formatters, which take their reading from the record. FlightPageTexts hands out a table
// with its length for the drawing code to walk in order. The two Create functions make the GDI
// objects to draw with, which the caller then owns.
void Speed(const TelemetryRecord& r, ValueText& t) { FormatSpeed(r.ias, t); }
void VerticalSpeed(const TelemetryRecord& r, ValueText& t) { FormatWhole(r.vvi, t); }
void Altitude(const TelemetryRecord& r, ValueText& t) { FormatAltitude(r.asl, r.agl, t); }
void Heading(const TelemetryRecord& r, ValueText& t) { FormatHeading(r.hdg, t); }
void Mach(const TelemetryRecord& r, ValueText& t) { FormatMach(r.mch, t); }
void Fuel(const TelemetryRecord& r, ValueText& t) { FormatFuel(r.tki, t); }
void LeftRpm(const TelemetryRecord& r, ValueText& t) { FormatWhole(r.rpl, t); }
void RightRpm(const TelemetryRecord& r, ValueText& t) { FormatWhole(r.rpr, t); }
void LeftTemperature(const TelemetryRecord& r, ValueText& t) { FormatWhole(r.egl, t); }
void RightTemperature(const TelemetryRecord& r, ValueText& t) { FormatWhole(r.egr, t); }

// Order matters here: a value box at x 38 is 80 wide and reaches 118, so the right column, drawn
// later from x 80, covers the overlap. The blank text at 80, 32 does the same to the heading's
// box.
const FlightPageText kPage0[] = {
    {0, 0, 80, L"Vitesse:", nullptr},    {38, 0, 80, nullptr, Speed},
    {62, 0, 80, nullptr, VerticalSpeed}, {0, 16, 80, L"Altitude:", nullptr},
    {38, 16, 80, nullptr, Altitude},     {0, 32, 80, L"Cap:", nullptr},
    {38, 32, 80, nullptr, Heading},      {80, 0, 80, L"Mach:", nullptr},
    {130, 0, 80, nullptr, Mach},         {80, 16, 80, L"Reservoir:", nullptr},
    {130, 16, 80, nullptr, Fuel},        {80, 32, 80, L" ", nullptr},
};
const FlightPageText kPage1[] = {
    {0, 0, 140, L"Moteur  GAUCHE      DROIT", nullptr},
    {0, 16, 80, L"RPM:", nullptr},
    {45, 16, 80, nullptr, LeftRpm},
    {100, 16, 80, nullptr, RightRpm},
    {0, 32, 80, L"Temp:", nullptr},
    {45, 32, 80, nullptr, LeftTemperature},
    {100, 32, 80, nullptr, RightTemperature},
};

// The colour table must follow the header directly, since CreateDIBSection reads the two as one
// BITMAPINFO.
struct Palette {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

}  // namespace

const FlightPageText* FlightPageTexts(int page, size_t& count) {
  count = page == 0 ? std::size(kPage0) : std::size(kPage1);
  return page == 0 ? kPage0 : kPage1;
}

bool CreateFlightPageSurface(HDC& dc, HBITMAP& dib, const BYTE*& pixels) {
  Palette palette{};
  // The negative height puts the top row first in memory, so rows can be copied out in order.
  palette.header = {
      sizeof(BITMAPINFOHEADER), kLcdWidth, -kLcdHeight, 1, 8, BI_RGB, 0, 0, 0, 256, 256};
  for (int i = 129; i < 256; ++i) palette.colours[i] = RGBQUAD{255, 255, 255, 0};
  dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&palette), DIB_RGB_COLORS, &bits,
                         nullptr, 0);
  pixels = static_cast<const BYTE*>(bits);
  // On failure, whichever handle was made stays in dc or dib for the caller to release.
  return dc && dib;
}

HFONT CreateFlightTextFont() {
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  std::wcscpy(description.lfFaceName, L"Microsoft Sans Serif");
  // 7 points at a fixed 96 dpi give 9.33, rounded to 9; the minus sign asks for character height
  // rather than cell height.
  description.lfHeight = -MulDiv(kFlightTextPoints, 96, 72);
  return CreateFontIndirectW(&description);
}
