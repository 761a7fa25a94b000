// The flight data applet: live telemetry from UDP port 6060 on two LCD pages, or on a page file's.
// The receiver's socket header must come before windows.h.
#include "app/TelemetryReceiver.h"

#include <windows.h>

#include <memory>
#include <string>

#include "app/AppletConsole.h"
#include "app/AppletInstance.h"
#include "app/AppletOptions.h"
#include "app/AppletTray.h"
#include "app/FlightPages.h"
#include "app/LivePageFile.h"
#include "app/PageFileCheck.h"
#include "app/PortTakenPage.h"
#include "app/Utf8Text.h"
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
  AppletConsole::Say("flightlcd: this user's running flightlcd.exe did not end within " +
                         std::to_string(kStopPatienceMilliseconds / 1000) + " s.\n",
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

constexpr wchar_t kPagesBesideProgram[] = L"flightlcd-pages.toml";

// flightlcd-pages.toml in the program's folder when it is there, else empty.
std::string PagesBesideProgram() {
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  std::wstring path(program, length);
  path.erase(path.find_last_of(L"\\/") + 1);
  path += kPagesBesideProgram;
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string()
                                                                     : NarrowToUtf8(path);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const AppletOptions options = ParseAppletOptions(AppletConsole::Arguments());
  if (!options.run) {
    if (!options.output.empty()) AppletConsole::Say(options.output, false);
    if (!options.errors.empty()) AppletConsole::Say(options.errors, true);
    return options.exitCode;
  }
  if (!options.checkPages.empty()) {
    std::string report;
    const int status = CheckPageFile(options.checkPages, report);
    AppletConsole::Say(report, status != kPageFileGood);
    return status;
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
  AppletTray::Start(instance.StopRequest());

  auto* applet = new LcdApplet;
  if (applet->Initialize(L"ZELQUA Mod by Tob_Wrenly", FALSE, FALSE, nullptr, kLcdWidth,
                         kLcdHeight) != S_OK) {
    delete applet;
    return AppletOptions::kFailed;
  }
  FlightPages pages(*applet);
  pages.Build();
  // Given, it is followed even while it is missing or bad; the one beside the program only when
  // it is there at the start.
  const std::string pageFile = options.pages.empty() ? PagesBesideProgram() : options.pages;
  std::unique_ptr<LivePageFile> livePages;
  if (!pageFile.empty()) {
    livePages = std::make_unique<LivePageFile>(pages, pageFile);
    livePages->Check();
  }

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
    // Between passes, so that the pass itself reads no file.
    if (livePages) livePages->Check();
  }
}
