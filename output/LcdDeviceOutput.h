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

  int Initialize() override;
  // Closes and disconnects (held buttons are reported released) and releases one use of the
  // client library.
  void Shutdown() override;
  int Draw() override;
  void Update(DWORD tick) override;
  void OnSoftButtonDown(DWORD mask) override;
  void OnSoftButtonUp(DWORD mask) override;

  virtual void OnActiveScreenExpired(LcdScreen* screen);
  // Every button held is reported released: the closed device is not read again.
  virtual void CloseDevice(int32_t device);
  virtual void Disconnect(int32_t connection);

  // context may be null: the service then knows the applet as "My App".
  int Initialize(const LcdConnectContext* context);

  void AddScreen(LcdScreen* screen);
  // Forgets the screen (every entry of it), so that it may be destroyed. When it was the active
  // one (the result is then TRUE), nothing is active or locked afterwards and the blank image
  // goes out.
  BOOL RemoveScreen(LcdScreen* screen);
  void LockScreen(LcdScreen* screen);
  void UnlockScreen();
  BOOL IsScreenLocked() const;
  BOOL IsOpened() const;
  void SetAsForeground(DWORD foreground);
  void SetScreenPriority(DWORD priority);
  DWORD GetScreenPriority() const;

  void OpenDevice();
  void HandleLcdError(uint32_t status);
  void CloseAndDisconnect();
  void PollSoftButtons();
  void DispatchSoftButton(DWORD state, DWORD mask);
  void SetActiveScreen(LcdScreen* screen);
  const DeviceBitmap* GetCurrentDeviceBitmap();

 private:
  void SendBlankImage();
  void ReleaseHeldButtons();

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
