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
  // nothing, so it reports the buttons still held released, to the screen that heard them
  // pressed (or took them over), shown or not. Always S_OK.
  int Draw() override;
  // Advances the active screen; when its lifetime has run out, the first screen that has not
  // takes its place (and any buttons held), or the blank image goes out. Then, with no device
  // open, connects if needed and opens device 0; a failure leaves it closed for the next Update.
  void Update(DWORD tick) override;
  // Passes the button to the active screen, when there is one.
  void OnSoftButtonDown(DWORD mask) override;
  void OnSoftButtonUp(DWORD mask) override;

  // Called with null once the expired screen has been let go; unlocks.
  virtual void OnActiveScreenExpired(LcdScreen* screen);
  // Every button held is reported released (to the screen that heard it pressed): the closed
  // device is not read again.
  virtual void CloseDevice(int32_t device);
  virtual void Disconnect(int32_t connection);

  // context may be null: the service then knows the applet as "My App".
  // Makes the canvas, initialises every screen given so far and takes a use of the client
  // library (LcdSvcInit on the first use in the process): S_OK, or E_FAIL when the library
  // cannot start. The context is copied; its strings must outlive the device output.
  int Initialize(const LcdConnectContext* context);

  // The screen stays the caller's.
  void AddScreen(LcdScreen* screen);
  // Forgets the screen (every entry of it), so that it may be destroyed; it hears nothing more.
  // When it was the active one (the result is then TRUE), successor is locked in its place and
  // shows at the next Draw; with a null successor nothing is active or locked afterwards and the
  // blank image goes out. Buttons held stay held: the successor, or a screen locked before the
  // next Draw, takes them over as the same press; otherwise that Draw ends them unheard.
  BOOL RemoveScreen(LcdScreen* screen, LcdScreen* successor);
  // Makes the screen active and keeps it so; while locked, another LockScreen or
  // SetActiveScreen changes nothing. A screen made active takes over the buttons held, as the
  // same press: it hears their release, and the screen that heard the press does not.
  // UnlockScreen leaves no screen active; the screen keeps the buttons held until another takes
  // them over or the next Draw, which reads nothing, reports them released to it.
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
  // The SoftButtonMask bits held as last read; 0 once the buttons are read no more.
  DWORD GetSoftButtonState() const;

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
  // Reports every button still held released, to the screen that heard it pressed.
  void ReleaseHeldButtons();
  void HandOverHeldButtons(LcdScreen* screen);
  LcdScreen* FirstLiveScreen() const;

  LcdScreen* activeScreen_;
  std::vector<LcdScreen*> screens_;
  int32_t connection_;
  int32_t device_;
  DWORD priority_;
  BOOL locked_;
  DWORD previousButtons_;
  DWORD foreground_;
  // The screen the held buttons were reported to or handed over to; null when none is held, or
  // when it was removed.
  LcdScreen* buttonScreen_;
  LcdConnectContext connectContext_;
  // Uses of the client library this object holds, so that an unmatched Shutdown releases none.
  LONG usesHeld_;
  BOOL initializingCanvas_;
};
