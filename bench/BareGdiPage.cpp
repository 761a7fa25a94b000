// The reference drawing of the two flight pages, laid out as the applet lays them out.
#include "bench/BareGdiPage.h"

#include <cstring>
#include <cwchar>

#include "bench/FlightPageLayout.h"
#include "lcdsvc/LcdSvc.h"

// The earlier bitmap and font go back into the DC first, because GDI does not delete a bitmap that
// is still selected into one. The null checks let this run after an Initialize that stopped early.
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
  if (!CreateFlightPageSurface(dc_, dib_, pixels_)) return false;
  font_ = CreateFlightTextFont();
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
  size_t count = 0;
  const FlightPageText* texts = FlightPageTexts(page_, count);
  for (const FlightPageText* text = texts; text != texts + count; ++text) {
    // Declared outside the branch because shown still points into it at the draw call.
    WideValueText value;
    const wchar_t* shown = text->label;
    if (!shown) {
      ValueText narrow;
      text->format(record, narrow);
      WidenValueText(narrow, value);
      shown = value;
    }
    // The text is drawn kFlightTextLift rows above y, so its bottom edge moves up by as much;
    // starting the rectangle at y clips the rows above.
    const RECT visible = {text->x, text->y, text->x + text->width,
                          text->y + kFlightTextHeight - kFlightTextLift};
    FillRect(dc_, &visible, black);
    ExtTextOutW(dc_, text->x, text->y - kFlightTextLift, ETO_CLIPPED, &visible, shown,
                static_cast<UINT>(std::wcslen(shown)), nullptr);
  }
  // GDI may batch drawing calls, so the flush completes them before the copy reads the DIB's
  // memory directly.
  GdiFlush();
  std::memcpy(image_.pixels, pixels_, sizeof image_.pixels);
  LcdSvcUpdateBitmap(device, &image_, kFlightPagePriority);
  // The buttons change nothing here, since page_ is fixed at construction.
  uint32_t buttons = 0;
  LcdSvcReadSoftButtons(device, &buttons);
}
