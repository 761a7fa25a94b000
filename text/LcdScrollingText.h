// A text control that slides a text too long for its box into view, after and before a pause.
#pragma once

#include <windows.h>

#include "text/LcdTextControl.h"

enum class LcdScrollDirection : int { Horizontal = 0, Vertical = 1 };
enum class LcdScrollState : int { WaitingToStart = 0, Scrolling = 1, AtEnd = 2, Done = 3 };

class LcdScrollingText : public LcdTextControl {
 public:
  int Initialize() override;
  // Back to the start of the text, waiting the start delay again.
  void ResetUpdate() override;
  void OnDraw(LcdCanvas& canvas) override;
  void OnUpdate(DWORD tick) override;
  // A different text restarts the scroll.
  void SetText(const wchar_t* text) override;

  void SetStartDelay(DWORD milliseconds);
  void SetEndDelay(DWORD milliseconds);
  void SetSpeed(DWORD pixelsPerSecond);
  void SetRepeat(BOOL repeat);
  // Vertical (1) wraps the text and scrolls it up; any other value scrolls one line left.
  void SetScrollDirection(int direction);
  int GetScrollDirection();
  BOOL IsScrollingDone();

 private:
  void MeasureScrollDistance();
  void Advance();

  DWORD elapsed_ = 0;
  DWORD startDelay_ = 1000;
  DWORD endDelay_ = 1000;
  DWORD speed_ = 20;
  DWORD mark_ = 0;
  BOOL repeat_ = TRUE;
  int scrollDistance_ = -1;
  float position_ = 0.0f;
  int direction_ = static_cast<int>(LcdScrollDirection::Horizontal);
  LcdScrollState state_ = LcdScrollState::WaitingToStart;
};
