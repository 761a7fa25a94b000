// Each page built as the applet lays it out: facade static texts, 7 points, left-aligned, in
// the applet's creation order (later ones paint over earlier ones) and at its positions.
#include "tests/e2e/FlightPageImage.h"

#include <initializer_list>

#include "facade/LcdPage.h"

namespace {

struct PlacedText {
  int x;
  int y;
  int width;
  const wchar_t* text;
};

DeviceBitmap Draw(std::initializer_list<PlacedText> texts) {
  LcdPage page(nullptr, kLcdWidth, kLcdHeight);
  page.Initialize();
  for (const PlacedText& t : texts) {
    const LcdControlHandle handle = page.AddTextControl(kLcdStaticText, 0, 0, t.width);
    page.SetOrigin(handle, t.x, t.y);
    page.SetText(handle, t.text);
  }
  page.Draw();
  return *page.GetDeviceBitmap();
}

}  // namespace

DeviceBitmap DrawPage0(const Page0Texts& v) {
  return Draw({{0, 0, 80, L"Vitesse:"},
               {38, 0, 80, v.speed},
               {62, 0, 80, v.verticalSpeed},
               {0, 16, 80, L"Altitude:"},
               {38, 16, 80, v.altitude},
               {0, 32, 80, L"Cap:"},
               {38, 32, 80, v.heading},
               {80, 0, 80, L"Mach:"},
               {130, 0, 80, v.mach},
               {80, 16, 80, L"Reservoir:"},
               {130, 16, 80, v.fuel},
               {80, 32, 80, L" "}});
}

DeviceBitmap DrawPage1(const Page1Texts& v) {
  return Draw({{0, 0, 140, L"Moteur  GAUCHE      DROIT"},
               {0, 16, 80, L"RPM:"},
               {45, 16, 80, v.leftRpm},
               {100, 16, 80, v.rightRpm},
               {0, 32, 80, L"Temp:"},
               {45, 32, 80, v.leftTemperature},
               {100, 32, 80, v.rightTemperature}});
}
