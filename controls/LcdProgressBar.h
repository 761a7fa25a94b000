// A position within an integer range, drawn as a framed bar or a block cursor.
#pragma once

#include <windows.h>

#include "controls/LcdControl.h"

struct LcdRange {
  int minimum;
  int maximum;
};

enum class LcdProgressStyle : int { Filled = 0, Cursor = 1, DottedCursor = 2 };

class LcdProgressBar : public LcdControl {
 public:
  static constexpr int kCursorWidth = 5;

  LcdProgressBar();
  ~LcdProgressBar() override;

  // Makes the dotted pen the bar owns (deleted with it); 0.
  int Initialize() override;
  void OnDraw(LcdCanvas& canvas) override;

  // Kept as given (0 to 100 at first); the position is not clamped again until the next SetPos.
  virtual void SetRange(const LcdRange& range);
  virtual void SetRange(int minimum, int maximum);
  virtual LcdRange& GetRange();
  // Clamps into the range, upper bound first, and returns the stored value.
  virtual float SetPos(float position);
  virtual float GetPos();
  // Non-zero selects Cursor, zero Filled.
  virtual void EnableCursor(BOOL enable);
  // Any value other than an LcdProgressStyle draws the frame only.
  virtual void SetProgressStyle(int style);

  static float ScaleValue(float fromMinimum, float fromMaximum, float toMinimum, float toMaximum,
                          float value);
  // Truncated toward zero; an empty from-range, which maps to no number, gives 0.
  static int ScaleValue(int fromMinimum, int fromMaximum, int toMinimum, int toMaximum, int value);

 private:
  LcdRange range_{0, 100};
  float position_ = 0.0f;
  int style_ = static_cast<int>(LcdProgressStyle::Cursor);
  HBRUSH brush_;
  HPEN dottedPen_ = nullptr;
};
