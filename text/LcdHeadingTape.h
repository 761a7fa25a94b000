// A compass tape: the degrees around a heading slide past a fixed mark at the middle.
#pragma once

#include <windows.h>

#include "controls/LcdControl.h"

class LcdHeadingTape : public LcdControl {
 public:
  // Pixels the tape moves per degree: a 160-pixel tape spans 80 degrees.
  static constexpr int kPixelsPerDegree = 2;

  ~LcdHeadingTape() override;
  // Makes the labels' font (the LCD's face at 7 points); E_OUTOFMEMORY when none came of it.
  int Initialize() override;
  void Shutdown() override;
  // Ticks every 5 degrees, longer every 10, along the bottom, and over them every 30 degrees a
  // label (N, E, S, W, else the tens of degrees: 3 for 030); the heading is the degree under the
  // pointer at the top middle. Draws only its own pixels: what lies under the tape shows between
  // them. A control 20 pixels high holds it all.
  void OnDraw(LcdCanvas& canvas) override;

  // Any number of degrees, brought into 0 to 360; not a number is taken as 0.
  void SetHeading(float degrees);
  float GetHeading() const { return heading_; }

 private:
  HFONT font_ = nullptr;
  float heading_ = 0.0f;
};
