// The two pages of flight values: the labels and value boxes, and their refresh by page.
#include "app/FlightPages.h"

namespace {

// Static text, 7 points, left-aligned: the facade's smallest size.
constexpr int kStaticText = 1;
constexpr int kSmallSize = 0;
constexpr int kLeft = 0;

}  // namespace

// Takes no page, so Build selects one before each group of calls. A null label leaves the control
// without text until something writes through the returned handle.
LcdControlHandle FlightPages::AddText(int x, int y, int width, const wchar_t* label) {
  const LcdControlHandle handle = applet_.AddTextControl(kStaticText, kSmallSize, kLeft, width);
  applet_.SetOrigin(handle, x, y);
  if (label) applet_.SetText(handle, label);
  return handle;
}

// Keeps handles only for the boxes whose text changes; the fixed labels are set once here. It must
// run before the first Refresh, which writes through these handles.
void FlightPages::Build() {
  applet_.SelectPage(0);
  AddText(0, 0, 80, L"Vitesse:");
  page0_.speed = AddText(38, 0, 80);
  page0_.verticalSpeed = AddText(62, 0, 80);
  AddText(0, 16, 80, L"Altitude:");
  page0_.altitude = AddText(38, 16, 80);
  AddText(0, 32, 80, L"Cap:");
  page0_.heading = AddText(38, 32, 80);
  AddText(80, 0, 80, L"Mach:");
  page0_.mach = AddText(130, 0, 80);
  AddText(80, 16, 80, L"Reservoir:");
  page0_.fuel = AddText(130, 16, 80);
  AddText(80, 32, 80);  // placed but never given a text

  applet_.AddPage();
  applet_.SelectPage(1);
  AddText(0, 0, 140, L"Moteur  GAUCHE      DROIT");
  AddText(0, 16, 80, L"RPM:");
  page1_.leftRpm = AddText(45, 16, 80);
  page1_.rightRpm = AddText(100, 16, 80);
  AddText(0, 32, 80, L"Temp:");
  page1_.leftTemperature = AddText(45, 32, 80);
  page1_.rightTemperature = AddText(100, 32, 80);

  // Page 1 was selected last only to be laid out. Refresh selects by shownPage_, so the first
  // values go to page 0.
  shownPage_ = 0;
}

void FlightPages::Show(LcdControlHandle handle, const ValueText& text) {
  WideValueText wide;
  WidenValueText(text, wide);
  applet_.SetText(handle, wide);
}

// Serves the formatters that take one float. Altitude needs two, so Refresh formats it first and
// calls the other overload.
void FlightPages::Show(LcdControlHandle handle, void (*format)(float, ValueText&), float value) {
  ValueText text;
  format(value, text);
  Show(handle, text);
}

// The page not shown keeps its earlier texts until the first Refresh after a switch to it.
void FlightPages::Refresh(const TelemetryRecord& record) {
  applet_.SelectPage(shownPage_);
  if (shownPage_ == 0) {
    Show(page0_.speed, FormatSpeed, record.ias);
    Show(page0_.verticalSpeed, FormatWhole, record.vvi);
    // With asl 1500, an agl of 1200 gives "1200r", while 320.7 gives "320", too short to carry the
    // marker.
    ValueText altitude;
    FormatAltitude(record.asl, record.agl, altitude);
    Show(page0_.altitude, altitude);
    Show(page0_.heading, FormatHeading, record.hdg);
    Show(page0_.mach, FormatMach, record.mch);
    Show(page0_.fuel, FormatFuel, record.tki);
  } else {
    Show(page1_.leftRpm, FormatWhole, record.rpl);
    Show(page1_.rightRpm, FormatWhole, record.rpr);
    Show(page1_.leftTemperature, FormatWhole, record.egl);
    Show(page1_.rightTemperature, FormatWhole, record.egr);
  }
}

// shownPage_ changes together with ShowPage, so the next Refresh fills the page on display.
void FlightPages::FollowButtons() {
  if (applet_.IsButtonPressed(0)) {
    applet_.ShowPage(0);
    shownPage_ = 0;
  }
  if (applet_.IsButtonPressed(1)) {
    applet_.ShowPage(1);
    shownPage_ = 1;
  }
}
