// A text control that slides a text too long for its box into view, after and before a pause.
#pragma once

#include <windows.h>

#include "text/LcdTextControl.h"

enum class LcdScrollDirection : int { Horizontal = 0, Vertical = 1 };
enum class LcdScrollState : int { WaitingToStart = 0, Scrolling = 1, AtEnd = 2, Done = 3 };

class LcdScrollingText : public LcdTextControl {
 public:
  // What Initialize puts back.
  static constexpr DWORD kDefaultStartDelay = 1000;
  static constexpr DWORD kDefaultEndDelay = 1000;
  static constexpr DWORD kDefaultSpeed = 20;

  // Takes the text control's font and puts the defaults back: the delays and speed above,
  // horizontal, repeating.
  int Initialize() override;
  // Back to the start of the text, waiting the start delay again.
  void ResetUpdate() override;
  void OnDraw(LcdCanvas& canvas) override;
  void OnUpdate(DWORD tick) override;
  // A different text restarts the scroll.
  void SetText(const wchar_t* text) override;

  // The pause before the text moves, and the pause at its end before it starts over.
  void SetStartDelay(DWORD milliseconds);
  void SetEndDelay(DWORD milliseconds);
  // Fractions of a pixel are carried from pass to pass.
  void SetSpeed(DWORD pixelsPerSecond);
  // Without repeat the text stays at its end, and IsScrollingDone becomes true.
  void SetRepeat(BOOL repeat);
  // Vertical (1) wraps the text and scrolls it up; any other value scrolls one line left.
  void SetScrollDirection(int direction);
  int GetScrollDirection();
  BOOL IsScrollingDone();

 private:
  void MeasureScrollDistance();
  void Advance();

  DWORD elapsed_ = 0;
  DWORD startDelay_ = kDefaultStartDelay;
  DWORD endDelay_ = kDefaultEndDelay;
  DWORD speed_ = kDefaultSpeed;
  DWORD mark_ = 0;
  BOOL repeat_ = TRUE;
  int scrollDistance_ = -1;
  float position_ = 0.0f;
  int direction_ = static_cast<int>(LcdScrollDirection::Horizontal);
  LcdScrollState state_ = LcdScrollState::WaitingToStart;
};
