// The flight page through the framework's sequence of GDI calls, written out flat.
#include "bench/PartsGdiPage.h"

#include <cstring>
#include <cwchar>

#include "lcdsvc/LcdSvc.h"

namespace {

// Draws one flight page into an 8-bit DIB and sends it to a device. Initialize must succeed before
// the first Pass, as it fetches the layout and makes the surface and fonts. Each Pass updates the
// changed values, redraws all texts through DrawText and copies the pixels into image_, which it
// hands to the service.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr UINT kFormat = DT_NOPREFIX;

}  // namespace

// Also cleans up after an Initialize that stopped halfway, because every handle starts null and is
// tested first.
PartsGdiPage::~PartsGdiPage() {
  for (Shown& shown : shown_) {
    if (shown.font) DeleteObject(shown.font);
  }
  if (dc_) DeleteDC(dc_);
  if (dib_) DeleteObject(dib_);
}

bool PartsGdiPage::Initialize() {
  layout_ = FlightPageTexts(page_, count_);
  // shown_ has twelve places, and page 0 fills them all.
  if (count_ > kMostTexts) return false;
  if (!CreateFlightPageSurface(dc_, dib_, pixels_)) return false;
  // Each text control holds a font of its own.
  for (size_t i = 0; i < count_; ++i) {
    Shown& shown = shown_[i];
    shown.font = CreateFlightTextFont();
    if (!shown.font) return false;
    // A value shows a blank until its first refresh, as a facade text does.
    const wchar_t* initial = layout_[i].label ? layout_[i].label : L" ";
    // Copies at most 31 characters; the last place keeps the zero it was initialized with, so the
    // text stays terminated.
    std::wcsncpy(shown.text, initial, kLongestText - 1);
    shown.length = static_cast<int>(std::wcslen(shown.text));
    shown.measurePending = true;
  }
  image_.format = kDeviceBitmapFormat;
  return true;
}

void PartsGdiPage::Pass(const TelemetryRecord& record, int32_t device) {
  for (size_t i = 0; i < count_; ++i) {
    if (!layout_[i].format) continue;
    ValueText narrow;
    WideValueText wide;
    layout_[i].format(record, narrow);
    WidenValueText(narrow, wide);
    Shown& shown = shown_[i];
    // An unchanged text skips only the measuring; it is still drawn below, because each pass
    // clears the canvas.
    if (std::wcscmp(wide, shown.text) == 0) continue;
    std::wcscpy(shown.text, wide);
    shown.length = static_cast<int>(std::wcslen(wide));
    shown.measurePending = true;
  }

  const HGDIOBJ previousBitmap = SelectObject(dc_, dib_);
  SetTextColor(dc_, kWhite);
  SetBkColor(dc_, 0);
  const RECT all = {0, 0, kLcdWidth, kLcdHeight};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (size_t i = 0; i < count_; ++i) DrawText(layout_[i], shown_[i]);
  // GDI may batch its calls, so they must be finished before the DIB's memory is read directly.
  GdiFlush();
  SelectObject(dc_, previousBitmap);
  // Using kLcdWidth as the DIB's row step relies on a width divisible by four, since DIB rows are
  // padded to four bytes.
  for (int y = 0; y < kLcdHeight; ++y) {
    std::memcpy(image_.pixels + y * kLcdWidth, pixels_ + y * kLcdWidth, kLcdWidth);
  }
  LcdSvcUpdateBitmap(device, &image_, kFlightPagePriority);
  uint32_t buttons = 0;
  LcdSvcReadSoftButtons(device, &buttons);
}

void PartsGdiPage::DrawText(const FlightPageText& layout, Shown& shown) {
  HRGN clip =
      CreateRectRgn(layout.x, layout.y, layout.x + layout.width, layout.y + kFlightTextHeight);
  // The DC keeps its own copy of the region, so the handle can go at once. Clip regions are in
  // device units and do not move with the viewport set next.
  SelectClipRgn(dc_, clip);
  DeleteObject(clip);
  POINT previousViewport = {0, 0};
  SetViewportOrgEx(dc_, layout.x, layout.y, &previousViewport);
  // For a text at y 16 the content starts at y 13, and the clip region cuts off its first three
  // rows.
  OffsetViewportOrgEx(dc_, 0, -kFlightTextLift, nullptr);

  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT content = {0, 0, layout.width, kFlightTextHeight};
  const RECT box = content;
  FillRect(dc_, &box, black);
  FillRect(dc_, &content, black);
  const int previousMapMode = SetMapMode(dc_, MM_TEXT);
  const int previousBkMode = SetBkMode(dc_, OPAQUE);
  const HGDIOBJ previousFont = SelectObject(dc_, shown.font);
  const COLORREF previousColour = SetTextColor(dc_, kWhite);
  // The measured bounds are thrown away: DT_CALCRECT draws nothing, and these calls are made for
  // their cost alone.
  if (shown.measurePending) {
    RECT bounds = box;
    DrawTextExW(dc_, shown.text, shown.length, &bounds, kFormat | DT_WORDBREAK | DT_CALCRECT,
                &params_);
    bounds = box;
    DrawTextExW(dc_, shown.text, shown.length, &bounds, kFormat | DT_CALCRECT, &params_);
    shown.measurePending = false;
  }
  DrawTextExW(dc_, shown.text, shown.length, &content, kFormat, &params_);
  SetMapMode(dc_, previousMapMode);
  SetTextColor(dc_, previousColour);
  SetBkMode(dc_, previousBkMode);
  SelectObject(dc_, previousFont);

  // Without these two resets, the next pass would clear only the last text's box, at a shifted
  // origin.
  SelectClipRgn(dc_, nullptr);
  SetViewportOrgEx(dc_, previousViewport.x, previousViewport.y, nullptr);
}
