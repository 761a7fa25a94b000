// The notification-area icon on its own thread: a hidden window for the shell's messages, the
// icon, its menu, and the end of the process.
#include "app/AppletTray.h"

#include <shellapi.h>

namespace {

constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;

// The icon as the shell has it; only the tray's thread touches it.
NOTIFYICONDATAW icon{};
// The shell broadcasts this when it starts again (after a crash of its own, say): the icon is
// then added again.
UINT taskbarCreated = 0;

void AddIcon() { Shell_NotifyIconW(NIM_ADD, &icon); }

[[noreturn]] void End() {
  if (icon.hWnd) Shell_NotifyIconW(NIM_DELETE, &icon);
  // The run loop may be blocked in its receive for as long as no datagram comes, so the end
  // comes from here; the system closes the socket and the LCD service's connection.
  ExitProcess(0);
}

void ShowMenu(HWND window) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, AppletTray::kStopCommand, L"Stop flightlcd");
  POINT at{};
  GetCursorPos(&at);
  // Without the window in the foreground the menu would not close when the user clicks away.
  SetForegroundWindow(window);
  const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                     at.y, 0, window, nullptr);
  DestroyMenu(menu);
  if (chosen == AppletTray::kStopCommand) End();
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kIconMessage && (lParam == WM_RBUTTONUP || lParam == WM_LBUTTONUP)) {
    ShowMenu(window);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == AppletTray::kStopCommand) End();
  // What taskkill without /f and the system's end of a session ask of a program's windows.
  if (message == WM_CLOSE) End();
  if (taskbarCreated && message == taskbarCreated) {
    AddIcon();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The hidden window and the icon; false when there is no window to be had.
bool MakeIcon() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = AppletTray::kWindowClass;
  if (!RegisterClassExW(&windowClass)) return false;
  // A top-level window that is never shown: a message-only one would not hear the shell's
  // broadcast.
  const HWND window = CreateWindowExW(0, AppletTray::kWindowClass, L"flightlcd", WS_POPUP, 0, 0, 0,
                                      0, nullptr, nullptr, instance, nullptr);
  if (!window) return false;
  taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = kIconId;
  icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  icon.uCallbackMessage = kIconMessage;
  icon.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION, in its wide form
  lstrcpynW(icon.szTip, L"flightlcd: flight data on the LCD", ARRAYSIZE(icon.szTip));
  AddIcon();
  return true;
}

}  // namespace

void AppletTray::Start(HANDLE stopRequest) {
  const HANDLE thread = CreateThread(nullptr, 0, Run, stopRequest, 0, nullptr);
  if (thread) CloseHandle(thread);
}

DWORD WINAPI AppletTray::Run(void* stopRequest) {
  const HANDLE stop = stopRequest;
  if (!MakeIcon()) {
    if (WaitForSingleObject(stop, INFINITE) == WAIT_OBJECT_0) End();
    return 0;
  }
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) End();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}
