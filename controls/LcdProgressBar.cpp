#include "controls/LcdProgressBar.h"

#include <algorithm>
#include <cmath>

#include "output/LcdCanvas.h"

namespace {

// Truncation toward zero that stays defined for any float: a value that is not a number
// becomes 0 and the rest is held within int.
int TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  constexpr float kLargestBelowIntMax = 2147483520.0f;
  return static_cast<int>(std::clamp(value, -2147483648.0f, kLargestBelowIntMax));
}

}  // namespace

// The stock brush is taken here as well as in Initialize, so a bar drawn before Initialize still
// shows its frame and position.
LcdProgressBar::LcdProgressBar() : brush_(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) {}

LcdProgressBar::~LcdProgressBar() {
  if (dottedPen_) DeleteObject(dottedPen_);
  dottedPen_ = nullptr;
}

int LcdProgressBar::Initialize() {
  brush_ = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (dottedPen_) DeleteObject(dottedPen_);
  dottedPen_ = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
  return LcdControl::Initialize();
}

void LcdProgressBar::SetRange(const LcdRange& range) { range_ = range; }

void LcdProgressBar::SetRange(int minimum, int maximum) { range_ = {minimum, maximum}; }

LcdRange& LcdProgressBar::GetRange() { return range_; }

float LcdProgressBar::SetPos(float position) {
  const float minimum = static_cast<float>(range_.minimum);
  const float maximum = static_cast<float>(range_.maximum);
  const float capped = maximum > position ? position : maximum;
  position_ = minimum > capped ? minimum : capped;
  return position_;
}

float LcdProgressBar::GetPos() { return position_; }

void LcdProgressBar::EnableCursor(BOOL enable) {
  style_ = static_cast<int>(enable ? LcdProgressStyle::Cursor : LcdProgressStyle::Filled);
}

void LcdProgressBar::SetProgressStyle(int style) { style_ = style; }

float LcdProgressBar::ScaleValue(float fromMinimum, float fromMaximum, float toMinimum,
                                 float toMaximum, float value) {
  const float ratio = (value - fromMinimum) / (fromMaximum - fromMinimum);
  const float span = toMaximum - toMinimum;
  return toMinimum + ratio * span;
}

int LcdProgressBar::ScaleValue(int fromMinimum, int fromMaximum, int toMinimum, int toMaximum,
                               int value) {
  return TruncateToInt(ScaleValue(static_cast<float>(fromMinimum), static_cast<float>(fromMaximum),
                                  static_cast<float>(toMinimum), static_cast<float>(toMaximum),
                                  static_cast<float>(value)));
}

void LcdProgressBar::OnDraw(LcdCanvas& canvas) {
  canvas.Clear();
  HDC dc = canvas.GetHdc();
  const int width = GetWidth();
  const int height = GetHeight();
  const RECT frame = {0, 0, width, height};
  FrameRect(dc, &frame, brush_);
  // An empty range has no position to show, and dividing by its zero span gives no number.
  if (range_.minimum == range_.maximum) return;

  const float minimum = static_cast<float>(range_.minimum);
  const float maximum = static_cast<float>(range_.maximum);
  // A position left outside a later range may scale far beyond the bar; holding it just past
  // either edge draws the same under the clip and keeps the coordinates within GDI's reach.
  const auto place = [&](float from, float to, int lowest) {
    return std::clamp(TruncateToInt(ScaleValue(minimum, maximum, from, to, position_)), lowest,
                      width);
  };
  switch (static_cast<LcdProgressStyle>(style_)) {
    case LcdProgressStyle::Filled: {
      const RECT bar = {0, 0, place(0.0f, static_cast<float>(width), 0), height};
      FillRect(dc, &bar, brush_);
      break;
    }
    case LcdProgressStyle::Cursor:
    case LcdProgressStyle::DottedCursor: {
      const int x = place(1.0f, static_cast<float>(width - kCursorWidth - 1), -kCursorWidth);
      const RECT cursor = {x, 0, x + kCursorWidth, height};
      FillRect(dc, &cursor, brush_);
      if (style_ == static_cast<int>(LcdProgressStyle::DottedCursor) && dottedPen_) {
        HGDIOBJ previousPen = SelectObject(dc, dottedPen_);
        MoveToEx(dc, 0, height / 2, nullptr);
        LineTo(dc, x, height / 2);
        SelectObject(dc, previousPen);
      }
      break;
    }
  }
}
