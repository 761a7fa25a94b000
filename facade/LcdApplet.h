// The one object an application needs: pages of controls edited by handle, shown on the LCD.
#pragma once

#include <windows.h>

#include <vector>

#include "facade/LcdPage.h"
#include "output/LcdDeviceOutput.h"

class LcdApplet final {
 public:
  // What the service may call back when the user asks to configure the applet.
  struct ConfigureContext {
    LcdConfigureCallback callback;
    void* context;
  };

  LcdApplet();
  LcdApplet(const wchar_t* name, int width, int height);
  ~LcdApplet();
  LcdApplet(const LcdApplet&) = delete;
  LcdApplet& operator=(const LcdApplet&) = delete;

  virtual void OnSoftButtonDown(DWORD mask);
  virtual void OnSoftButtonUp(DWORD mask);

  HRESULT Initialize(const wchar_t* name, BOOL autostart, BOOL persistent,
                     const ConfigureContext* configure, int width, int height);

  int AddPage();
  int AddPages(int count);
  int RemovePage(int index);
  int GetPageCount() const;
  int SelectPage(int index);
  int ShowPage(int index);

  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width);
  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width, int lines);
  HRESULT SetText(LcdControlHandle handle, const wchar_t* text);
  LcdControlHandle AddIconControl(HICON icon, int cx, int cy);
  LcdControlHandle AddProgressBar(int style);
  HRESULT SetProgressPos(LcdControlHandle handle, float position);
  HRESULT SetProgressSize(LcdControlHandle handle, int cx, int cy);
  LcdControlHandle AddBitmapControl();
  HRESULT SetBitmap(LcdControlHandle handle, HBITMAP bitmap);
  HRESULT SetOrigin(LcdControlHandle handle, int x, int y);
  HRESULT SetVisible(LcdControlHandle handle, BOOL visible);

  BOOL IsButtonPressed(int index) const;
  BOOL IsButtonTriggered(int index) const;
  BOOL IsButtonReleased(int index) const;
  BOOL IsOpened() const;
  HRESULT SetAsForeground(BOOL foreground);
  HRESULT SetScreenPriority(int priority);

  void Update();

 private:
  static constexpr int kDisplayNameLength = 260;
  static constexpr int kButtonCount = 4;

  LcdConnectContext MakeConnectContext() const;
  void SetButton(DWORD mask, BOOL down);

  int width_;
  int height_;
  wchar_t displayName_[kDisplayNameLength];
  LcdDeviceOutput output_;
  LcdPage* currentPage_;
  std::vector<LcdPage*> pages_;
  int pageCount_;
  BOOL firstUpdatePending_;
  BOOL open_;
  BOOL buttons_[kButtonCount];
  BOOL previousButtons_[kButtonCount];
  const ConfigureContext* configure_;
  BOOL persistent_;
  BOOL autostart_;
  // Initialize and the first Update both initialise the output; each success holds a use of
  // the client library that destruction gives back.
  int outputUses_;
};
