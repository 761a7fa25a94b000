// A small applet made with the framework: one page with a text, a progress bar and a soft button.
#pragma once

#include "facade/LcdApplet.h"

class ExampleApplet {
 public:
  // Percent the bar moves on each pass.
  static constexpr int kStep = 5;

  explicit ExampleApplet(LcdApplet& applet) : applet_(applet) {}

  // Lays out page 0 of the applet: the text on top, the bar below it.
  void Build();
  // One pass: soft button 0, pressed since the last pass, starts the count again; else the
  // count moves on by kStep up to 100. Then the applet draws the page, sends it and reads the
  // buttons (a press read now counts on the next pass).
  void Pass();
  int GetPercent() const { return percent_; }

 private:
  void Show();

  LcdApplet& applet_;
  LcdControlHandle text_ = 0;
  LcdControlHandle bar_ = 0;
  int percent_ = 0;
};
