/*
 * Draws one string with GDI and reports the space it takes. Changing the text, font or word wrap
 * only marks the measurement as pending, because measuring needs a device context. The next pass
 * through Render, from OnDraw or MeasurePending, then computes both extents. Until that pass the
 * extents still describe the earlier state.
 */
#include "text/LcdTextControl.h"

#include <cwchar>

#include "output/LcdCanvas.h"
#include "text/LcdTextStyle.h"

namespace {

// A null font leaves the description zeroed, so the setters below can still build a font from it.
LOGFONTW DescribeFont(HFONT font) {
  LOGFONTW description = {};
  GetObjectW(font, sizeof(description), &description);
  return description;
}

}  // namespace

LcdTextControl::~LcdTextControl() {
  if (font_) DeleteObject(font_);
}

int LcdTextControl::Initialize() {
  // A second Initialize must not leak the font made by the first.
  if (font_) DeleteObject(font_);
  // Only a template: SetFontPointSize reads it, then SetFont drops the handle, harmless for a
  // stock object, and stores a font this control owns.
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (font_) SetFontPointSize(kLcdDefaultPointSize);
  return font_ ? 0 : E_OUTOFMEMORY;
}

void LcdTextControl::OnDraw(LcdCanvas& canvas) {
  const HDC dc = canvas.GetHdc();
  RECT content = {0, 0, GetContentSize().cx, GetContentSize().cy};
  // Content may be smaller than the box or reach beyond it, so both are cleared. This comes before
  // the empty-text return, so an emptied control still erases its old text.
  if (GetBackgroundMode() == OPAQUE) {
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT box = {0, 0, GetWidth(), GetHeight()};
    FillRect(dc, &box, black);
    FillRect(dc, &content, black);
  }
  if (textLength_ == 0) return;
  // A hidden control still goes through Render, so its extents get measured.
  Render(dc, IsVisible());
}

void LcdTextControl::MeasurePending(LcdCanvas& canvas) {
  if (textLength_ == 0 || !measurePending_) return;
  Render(canvas.GetHdc(), false);
}

void LcdTextControl::Render(HDC dc, bool draw) {
  RECT content = {0, 0, GetContentSize().cx, GetContentSize().cy};
  const int previousMapMode = SetMapMode(dc, MM_TEXT);
  const int previousBkMode = SetBkMode(dc, GetBackgroundMode());
  const HGDIOBJ previousFont = font_ ? SelectObject(dc, font_) : nullptr;
  const COLORREF previousColour = SetTextColor(dc, textColour_);
  // DT_MODIFYSTRING would let GDI write past the end of the stored text.
  const UINT format = format_ & ~DT_MODIFYSTRING;
  // Must follow the font selection above, or the extents would be those of another font.
  if (measurePending_) {
    Measure(dc, format);
    measurePending_ = FALSE;
  }
  if (draw) {
    DrawTextExW(dc, text_.data(), textLength_, &content, format, &drawParams_);
    // Inverts the whole content rectangle, not just the letters.
    if (inverted_) InvertRect(dc, &content);
  }
  SetMapMode(dc, previousMapMode);
  SetTextColor(dc, previousColour);
  SetBkMode(dc, previousBkMode);
  if (previousFont) SelectObject(dc, previousFont);
}

void LcdTextControl::Measure(HDC dc, UINT format) {
  RECT bounds = {0, 0, GetWidth(), GetHeight()};
  DrawTextExW(dc, text_.data(), textLength_, &bounds, format | DT_WORDBREAK | DT_CALCRECT,
              &drawParams_);
  wrappedExtent_ = SIZE{bounds.right, bounds.bottom};
  // The first call overwrote the bounds. With word wrap on, format already holds DT_WORDBREAK, so
  // this extent is wrapped too.
  bounds = RECT{0, 0, GetWidth(), GetHeight()};
  DrawTextExW(dc, text_.data(), textLength_, &bounds, format | DT_CALCRECT, &drawParams_);
  singleLineExtent_ = SIZE{bounds.right, bounds.bottom};
}

void LcdTextControl::SetFont(const LOGFONTW* font) {
  if (font_) DeleteObject(font_);
  font_ = CreateFontIndirectW(font);
  measurePending_ = TRUE;
}

void LcdTextControl::SetFontFaceName(const wchar_t* face) {
  if (!face) return;
  LOGFONTW description = DescribeFont(font_);
  std::wcsncpy(description.lfFaceName, face, LF_FACESIZE - 1);
  description.lfFaceName[LF_FACESIZE - 1] = L'\0';
  SetFont(&description);
}

void LcdTextControl::SetFontPointSize(int points) {
  LOGFONTW description = DescribeFont(font_);
  description.lfHeight = LcdFontHeight(points);
  SetFont(&description);
}

void LcdTextControl::SetFontWeight(int weight) {
  LOGFONTW description = DescribeFont(font_);
  description.lfWeight = weight;
  SetFont(&description);
}

HFONT LcdTextControl::GetFont() { return font_; }

void LcdTextControl::SetText(const wchar_t* text) {
  if (!text || text_ == text) return;
  text_ = text;
  textLength_ = static_cast<int>(text_.size());
  // A new text drops the margins, so set them after it; an equal text returned above and keeps
  // them.
  drawParams_.iLeftMargin = 0;
  drawParams_.iRightMargin = 0;
  measurePending_ = TRUE;
}

// Points into the stored string, so it holds only until SetText stores another.
const wchar_t* LcdTextControl::GetText() { return text_.c_str(); }

void LcdTextControl::SetWordWrap(BOOL wrap) {
  format_ = wrap ? (format_ | DT_WORDBREAK) : (format_ & ~DT_WORDBREAK);
  measurePending_ = TRUE;
}

SIZE& LcdTextControl::GetWrappedExtent() { return wrappedExtent_; }

SIZE& LcdTextControl::GetSingleLineExtent() { return singleLineExtent_; }

void LcdTextControl::SetLeftMargin(int margin) { drawParams_.iLeftMargin = margin; }

int LcdTextControl::GetLeftMargin() { return drawParams_.iLeftMargin; }

void LcdTextControl::SetRightMargin(int margin) { drawParams_.iRightMargin = margin; }

int LcdTextControl::GetRightMargin() { return drawParams_.iRightMargin; }

void LcdTextControl::SetAlignment(UINT alignment) {
  // The previous alignment's bits go first: DT_CENTER (1) followed by DT_RIGHT (2) would otherwise
  // combine to 3.
  format_ = (format_ & ~alignment_) | alignment;
  alignment_ = alignment;
}
