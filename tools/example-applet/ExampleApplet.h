// A small applet made with the framework: two pages of a count, switched and restarted by soft
// buttons.
#pragma once

#include "facade/LcdApplet.h"

class ExampleApplet {
 public:
  // Percent the count moves on each pass.
  static constexpr int kStep = 5;

  explicit ExampleApplet(LcdApplet& applet) : applet_(applet) {}

  // Lays out page 0 (a text on top, a filled bar below it) and page 1 (the count as a heading
  // on a heading tape, in figures, and as a cursor), then selects page 0 and makes the first
  // Update, which shows the page selected at that moment.
  void Build();
  // One pass: soft button 0, pressed since the last pass, starts the count again; else the
  // count moves on by kStep up to 100. Soft button 1, pressed since the last pass, shows the
  // next page (page 0 after the last). Then the applet draws the shown page, sends it and reads the
  // buttons (a press read now counts on the next pass).
  void Pass();
  int GetPercent() const { return percent_; }
  int GetShownPage() const { return shownPage_; }

 private:
  void Show();

  LcdApplet& applet_;
  LcdControlHandle text_ = 0;
  LcdControlHandle bar_ = 0;
  LcdControlHandle tape_ = 0;
  LcdControlHandle figures_ = 0;
  LcdControlHandle cursor_ = 0;
  int percent_ = 0;
  int shownPage_ = 0;
};
