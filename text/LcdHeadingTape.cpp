/*
 * Paints a strip of compass degrees with GDI, in white over whatever the canvas already holds.
 * SetHeading only stores a normalised angle; each OnDraw works out afresh from that angle and the
 * control's size which ticks and labels fall inside. Initialize creates the font and Shutdown
 * frees it. Without a font the labels still appear, in whatever font the device context has
 * selected.
 */
#include "text/LcdHeadingTape.h"

#include <cmath>
#include <cwchar>

#include "output/LcdCanvas.h"
#include "text/LcdTextStyle.h"

namespace {

constexpr int kLabelPoints = 7;
constexpr int kTickStep = 5;
constexpr int kLabelStep = 30;
constexpr int kShortTick = 2;
constexpr int kLongTick = 4;
constexpr int kMarkHeight = 6;

// The label of a multiple of 30 degrees in 0 to 330.
void LabelOf(int degrees, wchar_t (&label)[4]) {
  // Indexed by quarter turn: 90 gives 1, E. 360 would read past the end, so callers wrap the angle
  // first.
  static const wchar_t* const kCardinal[] = {L"N", L"E", L"S", L"W"};
  if (degrees % 90 == 0)
    std::swprintf(label, 4, L"%ls", kCardinal[degrees / 90]);
  else
    std::swprintf(label, 4, L"%d", degrees / 10);
}

}  // namespace

LcdHeadingTape::~LcdHeadingTape() { Shutdown(); }

int LcdHeadingTape::Initialize() {
  Shutdown();
  LOGFONTW description{};
  // The stock font fills in the fields not set below.
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  std::wcsncpy(description.lfFaceName, kLcdFaceName, LF_FACESIZE - 1);
  description.lfFaceName[LF_FACESIZE - 1] = L'\0';
  description.lfHeight = LcdFontHeight(kLabelPoints);
  font_ = CreateFontIndirectW(&description);
  return font_ ? 0 : E_OUTOFMEMORY;
}

void LcdHeadingTape::Shutdown() {
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void LcdHeadingTape::SetHeading(float degrees) {
  // fmod keeps the sign: 725 becomes 5, and -30 stays -30 until the next line makes it 330.
  const float turned = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0.0f;
  heading_ = turned < 0.0f ? turned + 360.0f : turned;
  // fmod of a tiny negative number leaves 360 itself after the shift.
  if (heading_ >= 360.0f) heading_ = 0.0f;
}

void LcdHeadingTape::OnDraw(LcdCanvas& canvas) {
  const HDC dc = canvas.GetHdc();
  const int width = GetWidth();
  const int height = GetHeight();
  const int middle = width / 2;
  const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // A pointer over the labels: rows 5, 3 and 1 pixels wide, then a column down to them.
  for (int row = 0; row < kMarkHeight; ++row) {
    const int half = row < 2 ? 2 - row : 0;
    const RECT mark = {middle - half, row, middle + half + 1, row + 1};
    FillRect(dc, &mark, white);
  }

  const HGDIOBJ previousFont = font_ ? SelectObject(dc, font_) : nullptr;
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previousColour = SetTextColor(dc, RGB(255, 255, 255));
  const UINT previousAlign = SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
  // Whole tick steps from the first left of the control to the last right of it.
  const float span = static_cast<float>(middle) / kPixelsPerDegree;
  // At heading 2 and width 160 the span is 40, so first is -40 and its x is -4, just outside.
  const int first = static_cast<int>(std::floor((heading_ - span) / kTickStep)) * kTickStep;
  for (int degrees = first; degrees <= heading_ + span; degrees += kTickStep) {
    const int x = middle + static_cast<int>(std::lround((degrees - heading_) * kPixelsPerDegree));
    // The loop's degrees stay unwrapped so that x runs on across north; only the label and tick
    // length need -30 as 330.
    const int around = ((degrees % 360) + 360) % 360;
    const int length = around % 10 == 0 ? kLongTick : kShortTick;
    const RECT tick = {x, height - length, x + 1, height};
    FillRect(dc, &tick, white);
    if (around % kLabelStep == 0) {
      wchar_t label[4];
      LabelOf(around, label);
      TextOutW(dc, x + 1, height - kLongTick - 1, label, static_cast<int>(std::wcslen(label)));
    }
  }
  SetTextAlign(dc, previousAlign);
  SetTextColor(dc, previousColour);
  SetBkMode(dc, previousMode);
  // Shutdown can delete the font only once no device context has it selected.
  if (previousFont) SelectObject(dc, previousFont);
}
