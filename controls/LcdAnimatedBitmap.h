// A bitmap strip of equally wide frames, shown one frame at a time at a fixed interval.
#pragma once

#include <windows.h>

#include "controls/LcdBitmapControl.h"

class LcdAnimatedBitmap : public LcdBitmapControl {
 public:
  static constexpr DWORD kDefaultFrameInterval = 250;

  int Initialize() override;
  // Shows frame 0 again and measures time from now on; the elapsed time of the last OnUpdate is
  // kept, so a draw before the next OnUpdate still advances by it.
  void ResetUpdate() override;
  void OnDraw(LcdCanvas& canvas) override;
  void OnUpdate(DWORD tick) override;

  // Counts the frames of the bitmap set now; a later SetBitmap needs a new call. The content size
  // becomes the whole strip, the size is left to the caller.
  void SetFrameWidth(DWORD width);
  // Zero is refused and leaves the interval as it was.
  void SetFrameInterval(DWORD milliseconds);

 private:
  DWORD elapsed_ = 0;
  DWORD frameInterval_ = kDefaultFrameInterval;
  DWORD lastTick_ = 0;
  // The tick of the last OnUpdate, or of ResetUpdate when that came later.
  DWORD measuredAt_ = 0;
  DWORD frameWidth_ = 0;
  DWORD currentFrame_ = 0;
  DWORD frameCount_ = 0;
};
