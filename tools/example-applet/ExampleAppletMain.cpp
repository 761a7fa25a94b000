// The example applet as a program: ten passes a second until soft button 3 is pressed.
#include <windows.h>

#include "lcdsvc/DeviceBitmap.h"
#include "tools/example-applet/ExampleApplet.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  LcdApplet applet;
  if (applet.Initialize(L"Example applet", FALSE, FALSE, nullptr, kLcdWidth, kLcdHeight) != S_OK) {
    return 1;
  }
  ExampleApplet example(applet);
  example.Build();
  while (!applet.IsButtonTriggered(3)) {
    example.Pass();
    Sleep(100);
  }
  return 0;
}
