// The reference drawing of the two flight pages, laid out as the applet lays them out.
#include "bench/BareGdiPage.h"

#include <cstring>
#include <cwchar>
#include <iterator>

#include "app/ValueFormat.h"
#include "lcdsvc/LcdSvc.h"

namespace {

// A facade static text of the smallest size: 12 pixels high, its content lifted by 3, so that
// what shows of it is the top 9 rows of its box.
constexpr int kLineHeight = 12;
constexpr int kContentLift = 3;
constexpr int kPoints = 7;
constexpr uint32_t kPriority = 128;

using Format = void (*)(const TelemetryRecord&, ValueText&);

struct Text {
  int x, y, width;
  const wchar_t* label;  // null for a value
  Format format;
};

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

// In the applet's drawing order; a later text covers an earlier one where they overlap.
const Text kPage0[] = {
    {0, 0, 80, L"Vitesse:", nullptr},    {38, 0, 80, nullptr, Speed},
    {62, 0, 80, nullptr, VerticalSpeed}, {0, 16, 80, L"Altitude:", nullptr},
    {38, 16, 80, nullptr, Altitude},     {0, 32, 80, L"Cap:", nullptr},
    {38, 32, 80, nullptr, Heading},      {80, 0, 80, L"Mach:", nullptr},
    {130, 0, 80, nullptr, Mach},         {80, 16, 80, L"Reservoir:", nullptr},
    {130, 16, 80, nullptr, Fuel},        {80, 32, 80, L" ", nullptr},
};
const Text kPage1[] = {
    {0, 0, 140, L"Moteur  GAUCHE      DROIT", nullptr},
    {0, 16, 80, L"RPM:", nullptr},
    {45, 16, 80, nullptr, LeftRpm},
    {100, 16, 80, nullptr, RightRpm},
    {0, 32, 80, L"Temp:", nullptr},
    {45, 32, 80, nullptr, LeftTemperature},
    {100, 32, 80, nullptr, RightTemperature},
};

struct Palette {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

}  // namespace

BareGdiPage::~BareGdiPage() {
  if (dc_) {
    SelectObject(dc_, previousBitmap_);
    SelectObject(dc_, previousFont_);
    DeleteDC(dc_);
  }
  if (dib_) DeleteObject(dib_);
  if (font_) DeleteObject(font_);
}

bool BareGdiPage::Initialize() {
  Palette palette{};
  palette.header = {
      sizeof(BITMAPINFOHEADER), kLcdWidth, -kLcdHeight, 1, 8, BI_RGB, 0, 0, 0, 256, 256};
  for (int i = 129; i < 256; ++i) palette.colours[i] = RGBQUAD{255, 255, 255, 0};
  dc_ = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  dib_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&palette), DIB_RGB_COLORS, &bits,
                          nullptr, 0);
  if (!dc_ || !dib_) return false;
  pixels_ = static_cast<const BYTE*>(bits);
  // The text controls' font: the stock GUI font with the facade's face and point size.
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  std::wcscpy(description.lfFaceName, L"Microsoft Sans Serif");
  description.lfHeight = -MulDiv(kPoints, 96, 72);
  font_ = CreateFontIndirectW(&description);
  previousBitmap_ = SelectObject(dc_, dib_);
  previousFont_ = SelectObject(dc_, font_);
  SetTextColor(dc_, RGB(255, 255, 255));
  SetBkColor(dc_, RGB(0, 0, 0));
  SetBkMode(dc_, OPAQUE);
  image_.format = kDeviceBitmapFormat;
  return font_ != nullptr;
}

void BareGdiPage::Pass(const TelemetryRecord& record, int32_t device) {
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const Text* begin = page_ == 0 ? kPage0 : kPage1;
  const Text* end = page_ == 0 ? kPage0 + std::size(kPage0) : kPage1 + std::size(kPage1);
  for (const Text* text = begin; text != end; ++text) {
    WideValueText value;
    const wchar_t* shown = text->label;
    if (!shown) {
      ValueText narrow;
      text->format(record, narrow);
      WidenValueText(narrow, value);
      shown = value;
    }
    const RECT visible = {text->x, text->y, text->x + text->width,
                          text->y + kLineHeight - kContentLift};
    FillRect(dc_, &visible, black);
    ExtTextOutW(dc_, text->x, text->y - kContentLift, ETO_CLIPPED, &visible, shown,
                static_cast<UINT>(std::wcslen(shown)), nullptr);
  }
  GdiFlush();
  std::memcpy(image_.pixels, pixels_, sizeof image_.pixels);
  LcdSvcUpdateBitmap(device, &image_, kPriority);
  uint32_t buttons = 0;
  LcdSvcReadSoftButtons(device, &buttons);
}
