// The screen that owns the connection to the LCD service: it shows one of its screens on the LCD.
#pragma once

#include <windows.h>

#include <vector>

#include "lcdsvc/LcdSvc.h"
#include "output/LcdScreen.h"

class LcdDeviceOutput : public LcdScreen {
 public:
  LcdDeviceOutput();
  ~LcdDeviceOutput() override;

  // Initialize(nullptr).
  int Initialize() override;
  // Closes and disconnects (held buttons are reported released) and releases one use of the
  // client library.
  void Shutdown() override;
  // Draws the active screen and, with a device open and a priority other than 0, sends its
  // image and reads the soft buttons; a service error closes (and, unless the device was
  // unplugged, disconnects) for the next Update to mend. A Draw that sends nothing reads
  // nothing, so it reports the buttons still held released. Always S_OK.
  int Draw() override;
  // Advances the active screen; when its lifetime has run out, the first screen that has not
  // takes its place (or, after held buttons are reported released to the expiring screen, the
  // blank image goes out). Then, with no device open, connects if
  // needed and opens device 0; a failure leaves it closed for the next Update.
  void Update(DWORD tick) override;
  // Passes the button to the active screen, when there is one.
  void OnSoftButtonDown(DWORD mask) override;
  void OnSoftButtonUp(DWORD mask) override;

  // Called with null once the expired screen has been let go; unlocks.
  virtual void OnActiveScreenExpired(LcdScreen* screen);
  // Every button held is reported released: the closed device is not read again.
  virtual void CloseDevice(int32_t device);
  virtual void Disconnect(int32_t connection);

  // context may be null: the service then knows the applet as "My App".
  // Makes the canvas, initialises every screen given so far and takes a use of the client
  // library (LcdSvcInit on the first use in the process): S_OK, or E_FAIL when the library
  // cannot start. The context is copied; its strings must outlive the device output.
  int Initialize(const LcdConnectContext* context);

  // The screen stays the caller's.
  void AddScreen(LcdScreen* screen);
  // Forgets the screen (every entry of it), so that it may be destroyed. When it was the active
  // one (the result is then TRUE), successor is locked in its place and shows at the next Draw;
  // with a null successor, held buttons are reported released to the screen, nothing is active
  // or locked afterwards and the blank image goes out.
  BOOL RemoveScreen(LcdScreen* screen, LcdScreen* successor);
  // Makes the screen active and keeps it so; while locked, another LockScreen or
  // SetActiveScreen changes nothing. UnlockScreen also leaves no screen active.
  void LockScreen(LcdScreen* screen);
  void UnlockScreen();
  BOOL IsScreenLocked() const;
  BOOL IsOpened() const;
  // Kept, and passed to the service now when a device is open and again on every open.
  void SetAsForeground(DWORD foreground);
  // The priority images go out with (128 at first); 0 sends the blank image now, and Draw
  // then sends nothing.
  void SetScreenPriority(DWORD priority);
  DWORD GetScreenPriority() const;

  // The steps of Update and Draw, public for tests and subclasses.
  void OpenDevice();
  // 0 does nothing; else closes the device and, unless status is 1167 (unplugged),
  // disconnects.
  void HandleLcdError(uint32_t status);
  void CloseAndDisconnect();
  // Reads the buttons and reports each change to the active screen, button 0 first.
  void PollSoftButtons();
  void DispatchSoftButton(DWORD state, DWORD mask);
  // Ignored while a screen is locked.
  void SetActiveScreen(LcdScreen* screen);
  // The active screen's image, or this output's own (blank) one when none is active.
  const DeviceBitmap* GetCurrentDeviceBitmap();

 private:
  void SendBlankImage();
  // Reports every button still held released, to the active screen.
  void ReleaseHeldButtons();
  LcdScreen* FirstLiveScreen() const;

  LcdScreen* activeScreen_;
  std::vector<LcdScreen*> screens_;
  int32_t connection_;
  int32_t device_;
  DWORD priority_;
  BOOL locked_;
  DWORD previousButtons_;
  DWORD foreground_;
  LcdConnectContext connectContext_;
  // Uses of the client library this object holds, so that an unmatched Shutdown releases none.
  LONG usesHeld_;
  BOOL initializingCanvas_;
};
