// The page shown in place of the flight pages while another program holds the telemetry port.
#pragma once

#include "facade/LcdApplet.h"

class PortTakenPage {
 public:
  explicit PortTakenPage(LcdApplet& applet) : applet_(applet) {}

  // Adds the page after the flight pages and makes it the current one, so that the applet's
  // first Update shows it.
  void Build();
  // Takes it away again; page 0 is then the current and the shown page.
  void Remove();

 private:
  LcdApplet& applet_;
  int index_ = -1;
};
