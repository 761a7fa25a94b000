#include "text/LcdScrollingText.h"

#include <algorithm>
#include <cwchar>

#include "controls/LcdTickCount.h"
#include "output/LcdCanvas.h"

namespace {
constexpr int kNotMeasured = -1;
}

int LcdScrollingText::Initialize() {
  startDelay_ = kDefaultStartDelay;
  speed_ = kDefaultSpeed;
  scrollDistance_ = kNotMeasured;
  mark_ = LcdGetTickCount();
  elapsed_ = 0;
  position_ = 0.0f;
  direction_ = static_cast<int>(LcdScrollDirection::Horizontal);
  endDelay_ = kDefaultEndDelay;
  repeat_ = TRUE;
  return LcdTextControl::Initialize();
}

void LcdScrollingText::ResetUpdate() {
  state_ = LcdScrollState::WaitingToStart;
  elapsed_ = 0;
  mark_ = LcdGetTickCount();
  scrollDistance_ = kNotMeasured;
  position_ = 0.0f;
  SetLeftMargin(0);
  SetContentOffset(0, 0);
  LcdTextControl::ResetUpdate();
}

void LcdScrollingText::SetText(const wchar_t* text) {
  if (!text) return;
  if (wcscmp(text, GetText()) != 0) ResetUpdate();
  LcdTextControl::SetText(text);
}

void LcdScrollingText::OnUpdate(DWORD tick) { elapsed_ = tick - mark_; }

void LcdScrollingText::SetStartDelay(DWORD milliseconds) { startDelay_ = milliseconds; }

void LcdScrollingText::SetEndDelay(DWORD milliseconds) { endDelay_ = milliseconds; }

void LcdScrollingText::SetSpeed(DWORD pixelsPerSecond) { speed_ = pixelsPerSecond; }

void LcdScrollingText::SetRepeat(BOOL repeat) { repeat_ = repeat; }

void LcdScrollingText::SetScrollDirection(int direction) {
  direction_ = direction;
  SetWordWrap(direction == static_cast<int>(LcdScrollDirection::Vertical));
  ResetUpdate();
}

int LcdScrollingText::GetScrollDirection() { return direction_; }

BOOL LcdScrollingText::IsScrollingDone() { return state_ == LcdScrollState::Done; }

void LcdScrollingText::OnDraw(LcdCanvas& canvas) {
  if (textLength_ == 0) return;
  if (scrollDistance_ == kNotMeasured) {
    // Measured without drawing: the one draw below is the only one this pass, so an inverted
    // text is inverted once.
    MeasurePending(canvas);
    MeasureScrollDistance();
  }
  // The group placed the viewport by the offset from before this pass; the text is drawn where
  // the pass has moved it, not a frame late.
  const POINT before = GetContentOffset();
  Advance();
  const POINT after = GetContentOffset();
  HDC dc = canvas.GetHdc();
  OffsetViewportOrgEx(dc, after.x - before.x, after.y - before.y, nullptr);
  LcdTextControl::OnDraw(canvas);
  OffsetViewportOrgEx(dc, before.x - after.x, before.y - after.y, nullptr);
}

void LcdScrollingText::MeasureScrollDistance() {
  if (direction_ == static_cast<int>(LcdScrollDirection::Vertical)) {
    const SIZE wrapped = GetWrappedExtent();
    scrollDistance_ = std::max(0L, wrapped.cy - GetHeight());
    SetContentSize(wrapped.cx, wrapped.cy);
  } else {
    const SIZE line = GetSingleLineExtent();
    scrollDistance_ = std::max(0L, line.cx - GetWidth());
    // A text that fits keeps the whole box, so its alignment still applies.
    SetContentSize(std::max<LONG>(GetWidth(), line.cx), line.cy);
  }
}

void LcdScrollingText::Advance() {
  switch (state_) {
    case LcdScrollState::WaitingToStart:
      if (elapsed_ > startDelay_) {
        state_ = LcdScrollState::Scrolling;
        elapsed_ = 0;
        mark_ = LcdGetTickCount();
      }
      break;
    case LcdScrollState::Scrolling: {
      position_ += static_cast<float>(speed_ * elapsed_) / 1000.0f;
      // The time is spent: a second draw before the next update must not move the text again.
      elapsed_ = 0;
      const float distance = static_cast<float>(scrollDistance_);
      const int shift = static_cast<int>(std::min(position_, distance));
      const POINT offset = GetContentOffset();
      if (direction_ == static_cast<int>(LcdScrollDirection::Vertical)) {
        SetContentOffset(offset.x, -shift);
      } else {
        SetContentOffset(-shift, offset.y);
      }
      mark_ = LcdGetTickCount();
      if (shift == scrollDistance_) state_ = LcdScrollState::AtEnd;
      break;
    }
    case LcdScrollState::AtEnd:
      if (elapsed_ > endDelay_) {
        if (repeat_) {
          ResetUpdate();
        } else {
          elapsed_ = 0;
          mark_ = LcdGetTickCount();
          state_ = LcdScrollState::Done;
        }
      }
      break;
    case LcdScrollState::Done:
      break;
  }
}
