// The flight data applet: live telemetry from UDP port 6060 on two LCD pages.
// The receiver's socket header must come before windows.h.
#include "app/TelemetryReceiver.h"

#include <windows.h>

#include "app/AppletConsole.h"
#include "app/AppletOptions.h"
#include "app/FlightPages.h"
#include "facade/LcdApplet.h"
#include "lcdsvc/DeviceBitmap.h"

namespace {

// With no usable socket every receive fails at once; this keeps the loop at about 20 passes a
// second instead of a busy spin, still serving the page and the soft buttons.
constexpr DWORD kIdlePassMilliseconds = 50;
// What whatever started the applet sees when the LCD service's client library cannot start.
constexpr int kStartFailedExitCode = 1;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const AppletOptions options = ParseAppletOptions(AppletConsole::Arguments());
  if (!options.run) {
    if (!options.output.empty()) AppletConsole::Say(options.output, false);
    if (!options.errors.empty()) AppletConsole::Say(options.errors, true);
    return options.exitCode;
  }

  auto* applet = new LcdApplet;
  if (applet->Initialize(L"ZELQUA Mod by Tob_Wrenly", FALSE, FALSE, nullptr, kLcdWidth,
                         kLcdHeight) != S_OK) {
    delete applet;
    return kStartFailedExitCode;
  }
  FlightPages pages(*applet);
  pages.Build();

  TelemetryReceiver receiver;
  receiver.Open();
  applet->SelectPage(0);
  applet->Update();

  for (;;) {
    if (!receiver.ReceiveNext() && !receiver.IsOpen()) Sleep(kIdlePassMilliseconds);
    pages.Refresh(receiver.GetRecord());
    pages.FollowButtons();
    applet->Update();
  }
}
