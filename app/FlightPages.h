// The applet's two LCD pages of flight values: their layout, their refresh and the page switch.
#pragma once

#include "app/TelemetryRecord.h"
#include "app/ValueFormat.h"
#include "facade/LcdApplet.h"

class FlightPages {
 public:
  explicit FlightPages(LcdApplet& applet) : applet_(applet) {}

  // Lays out page 0 and page 1 of static texts; page 0 is the shown page.
  void Build();
  // Writes the shown page's values from the record into its controls.
  void Refresh(const TelemetryRecord& record);
  // Soft button 0 shows page 0, button 1 page 1; with both down, page 1 wins.
  void FollowButtons();
  int GetShownPage() const { return shownPage_; }

 private:
  struct Page0 {
    LcdControlHandle speed, verticalSpeed, altitude, heading, mach, fuel;
  };
  struct Page1 {
    LcdControlHandle leftRpm, rightRpm, leftTemperature, rightTemperature;
  };

  LcdControlHandle AddText(int x, int y, int width, const wchar_t* label = nullptr);
  void Show(LcdControlHandle handle, const ValueText& text);
  void Show(LcdControlHandle handle, void (*format)(float, ValueText&), float value);

  LcdApplet& applet_;
  Page0 page0_{};
  Page1 page1_{};
  int shownPage_ = 0;
};
