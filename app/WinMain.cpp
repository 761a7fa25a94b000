// The flight data applet: live telemetry from UDP port 6060 on two LCD pages.
// The receiver's socket header must come before windows.h.
#include "app/TelemetryReceiver.h"

#include <windows.h>

#include "app/AppletConsole.h"
#include "app/AppletInstance.h"
#include "app/AppletOptions.h"
#include "app/FlightPages.h"
#include "app/PortTakenPage.h"
#include "facade/LcdApplet.h"
#include "lcdsvc/DeviceBitmap.h"

namespace {

// While another program holds the port: how often the LCD is served and the port tried again.
constexpr DWORD kPortRetryMilliseconds = 500;
// Ending the process takes Wine a moment on a busy machine.
constexpr DWORD kStopPatienceMilliseconds = 10000;

// --stop: ends this user's running applet and says what became of it.
int StopRunningApplet() {
  switch (AppletInstance().StopRunning(kStopPatienceMilliseconds)) {
    case AppletInstance::Stop::kStopped:
      AppletConsole::Say("flightlcd: stopped this user's running flightlcd.exe.\n", false);
      return AppletOptions::kDone;
    case AppletInstance::Stop::kNoneRan:
      AppletConsole::Say("flightlcd: no flightlcd.exe of this user was running.\n", false);
      return AppletOptions::kNoneRan;
    case AppletInstance::Stop::kDidNotEnd:
      break;
  }
  AppletConsole::Say("flightlcd: this user's running flightlcd.exe did not end within 10 s.\n",
                     true);
  return AppletOptions::kFailed;
}

// Shows that the port is taken until this receiver has it, rather than a page of zeros that
// would look like live data.
void WaitForThePort(LcdApplet& applet, TelemetryReceiver& receiver) {
  PortTakenPage notice(applet);
  notice.Build();
  while (!receiver.IsOpen()) {
    applet.Update();
    Sleep(kPortRetryMilliseconds);
    receiver.Open();
  }
  notice.Remove();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const AppletOptions options = ParseAppletOptions(AppletConsole::Arguments());
  if (!options.run) {
    if (!options.output.empty()) AppletConsole::Say(options.output, false);
    if (!options.errors.empty()) AppletConsole::Say(options.errors, true);
    return options.exitCode;
  }
  if (options.stop) return StopRunningApplet();
  // Before the LCD service hears of this copy, so that a second one never goes on display.
  AppletInstance instance;
  if (!instance.Claim()) {
    AppletConsole::Say(
        "flightlcd: this user's flightlcd.exe is already running and stays on the LCD; this copy "
        "ends. To stop the running one: flightlcd.exe --stop\n",
        true);
    return AppletOptions::kAlreadyRunning;
  }

  auto* applet = new LcdApplet;
  if (applet->Initialize(L"ZELQUA Mod by Tob_Wrenly", FALSE, FALSE, nullptr, kLcdWidth,
                         kLcdHeight) != S_OK) {
    delete applet;
    return AppletOptions::kFailed;
  }
  FlightPages pages(*applet);
  pages.Build();

  TelemetryReceiver receiver;
  receiver.Open();
  if (!receiver.IsOpen()) WaitForThePort(*applet, receiver);
  applet->SelectPage(0);
  applet->Update();

  for (;;) {
    receiver.ReceiveNext();
    pages.Refresh(receiver.GetRecord());
    pages.FollowButtons();
    applet->Update();
  }
}
