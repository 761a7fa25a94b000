#include "controls/LcdAnimatedBitmap.h"

#include <algorithm>

#include "controls/LcdTickCount.h"

int LcdAnimatedBitmap::Initialize() {
  frameInterval_ = kDefaultFrameInterval;
  elapsed_ = 0;
  lastTick_ = LcdGetTickCount();
  measuredAt_ = lastTick_;
  return LcdBitmapControl::Initialize();
}

void LcdAnimatedBitmap::ResetUpdate() {
  currentFrame_ = 0;
  lastTick_ = LcdGetTickCount();
  // Time is measured afresh from here; elapsed still holds the last measurement.
  measuredAt_ = lastTick_;
}

void LcdAnimatedBitmap::OnUpdate(DWORD tick) {
  elapsed_ = tick - lastTick_;
  measuredAt_ = tick;
}

void LcdAnimatedBitmap::SetFrameWidth(DWORD width) {
  frameWidth_ = width;
  frameCount_ = 0;
  BITMAP description;
  if (!bitmap_ || width == 0 ||
      GetObjectW(bitmap_, sizeof(description), &description) != sizeof(description)) {
    return;
  }
  frameCount_ = static_cast<DWORD>(description.bmWidth) / width;
  // A frame index from a longer strip would point past the end of this one.
  if (frameCount_ > 0) currentFrame_ %= frameCount_;
  SetContentSize(description.bmWidth, description.bmHeight);
}

void LcdAnimatedBitmap::SetFrameInterval(DWORD milliseconds) {
  if (milliseconds > 0) frameInterval_ = milliseconds;
}

void LcdAnimatedBitmap::OnDraw(LcdCanvas& canvas) {
  if (frameCount_ == 0) return;
  // The frame current on entry is drawn; an advance made here shows from the next draw on.
  const DWORD sourceX = currentFrame_ * frameWidth_;
  const DWORD steps = elapsed_ / frameInterval_;
  if (steps > 0) {
    // Reduced before the sum, so a long pause cannot wrap the addition.
    currentFrame_ = (currentFrame_ + steps % frameCount_) % frameCount_;
    // The time beyond the frames shown is kept: the next frame is due one interval after the
    // last one was, not one interval after this draw. The last tick never passes the tick the
    // time was measured at (after ResetUpdate, elapsed is older than the last tick), or the next
    // measurement would wrap.
    elapsed_ %= frameInterval_;
    lastTick_ += (std::min)(steps * frameInterval_, measuredAt_ - lastTick_);
  }
  if (bitmap_) Blit(canvas, static_cast<int>(sourceX), 0);
}
