// The applet's icon in the notification area, with Stop in its menu, and the applet's end: one
// thread of its own owns the icon and waits for a stop request.
#pragma once

#include <windows.h>

class AppletTray {
 public:
  // The command that the icon's menu sends its window for Stop.
  static constexpr UINT kStopCommand = 1;
  // The class of the icon's hidden window, which a test may send kStopCommand.
  static constexpr wchar_t kWindowClass[] = L"flightlcd.tray";

  // Starts the thread. It ends the process with status 0 once stopRequest is signalled, Stop is
  // chosen or the window is asked to close, removing the icon first. Without a notification area
  // (no shell, no display) it only waits for stopRequest.
  static void Start(HANDLE stopRequest);

 private:
  static DWORD WINAPI Run(void* stopRequest);
};
