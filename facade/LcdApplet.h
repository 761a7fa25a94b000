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

  // Owns its device output (a member) and its pages. Nothing reaches the service before
  // Initialize and the first Update.
  LcdApplet();
  // Initialize(name, not autostart, not persistent, no configure callback, width, height);
  // the result is not kept, so check IsOpened or use the default constructor and Initialize.
  LcdApplet(const wchar_t* name, int width, int height);
  // Shuts the device output down (held buttons are reported released to the shown page, giving
  // back every use of the client library taken), then deletes the pages and their controls.
  ~LcdApplet();
  LcdApplet(const LcdApplet&) = delete;
  LcdApplet& operator=(const LcdApplet&) = delete;

  // Called by the shown page: mask is one SoftButtonMask bit; sets or clears that button's flag.
  virtual void OnSoftButtonDown(DWORD mask);
  virtual void OnSoftButtonUp(DWORD mask);

  // Makes page 0 (selected) and takes a use of the client library; the service is reached on
  // the first Update. The name is cut to 259 characters; configure must outlive the applet.
  // E_FAIL when pages exist already or the client library cannot start.
  HRESULT Initialize(const wchar_t* name, BOOL autostart, BOOL persistent,
                     const ConfigureContext* configure, int width, int height);

  // Page operations answer the page count (AddPage, AddPages, RemovePage; -1 for a bad index)
  // or 1 and 0 (SelectPage, ShowPage: 0 for a bad index).
  int AddPage();
  int AddPages(int count);
  // Destroys the page and its controls; page 0 becomes the selected page. When it was shown,
  // the new page 0 is shown in its place from the next Update, with no blank image between;
  // with no page left the blank image goes out. A button held stays the same press on the page
  // shown by the next Update (a rebuild of every page does not trigger it again); with none
  // shown then, that Update reports it released.
  int RemovePage(int index);
  int GetPageCount() const;
  // The page the Add and Set calls below work on; it does not change what the LCD shows.
  int SelectPage(int index);
  // Selects the page and locks it as the shown screen; it draws on the next Update.
  int ShowPage(int index);

  // Controls are made on the selected page, which owns them; a handle (0 when none was made, or
  // no page is selected) is valid on that page only. The numbers for kind, size and alignment
  // are named in facade/LcdFacadeNumbers.h: kind 0 streaming, 1 static; size 0 small (7 points,
  // 12-pixel lines), 1 medium (8, 13), 2 large (12 bold, 20), else 8 points on one line;
  // alignment 0 left, 1 centre, 2 right. Static text is lines lines high, word-wrapped from two
  // lines. The control starts at (0, 0) showing " ".
  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width);
  LcdControlHandle AddTextControl(int kind, int size, int alignment, int width, int lines);
  // The Set calls answer E_FAIL for a handle that is not on the selected page, or not of the
  // kind the call needs; else S_OK. SetText only marks the text for measuring at the next draw.
  HRESULT SetText(LcdControlHandle handle, const wchar_t* text);
  // The icon stays the caller's and must outlive the control; drawn at cx x cy.
  LcdControlHandle AddIconControl(HICON icon, int cx, int cy);
  // style kLcdCursorBar (0), kLcdDottedCursorBar (2), else filled (kLcdFilledBar is 1): not
  // LcdProgressStyle's numbers. Range 0 to 100 at 0, page-wide, 5 high.
  LcdControlHandle AddProgressBar(int style);
  HRESULT SetProgressPos(LcdControlHandle handle, float position);
  HRESULT SetProgressSize(LcdControlHandle handle, int cx, int cy);
  // Shows nothing until SetBitmap; the bitmap stays the caller's, and the control takes its
  // size. SetBitmap with a null bitmap is E_FAIL.
  LcdControlHandle AddBitmapControl();
  HRESULT SetBitmap(LcdControlHandle handle, HBITMAP bitmap);
  // A compass tape cx x cy at heading 0 (text/LcdHeadingTape.h); SetHeading takes any degrees.
  LcdControlHandle AddHeadingTape(int cx, int cy);
  HRESULT SetHeading(LcdControlHandle handle, float degrees);
  HRESULT SetOrigin(LcdControlHandle handle, int x, int y);
  HRESULT SetVisible(LcdControlHandle handle, BOOL visible);

  // Button flags (index 0 to 3; any other index answers 0) as the last Update left them:
  // pressed now, pressed since the Update before (triggered), released since then. A press the
  // service reports in one Update shows in these after that Update.
  BOOL IsButtonPressed(int index) const;
  BOOL IsButtonTriggered(int index) const;
  BOOL IsButtonReleased(int index) const;
  // Whether the device output has a device open (after a successful Update).
  BOOL IsOpened() const;
  // Both pass to the device output and answer S_OK; priority 0 sends the blank image, and
  // nothing more is sent (nor are the buttons read: the next Update reports held ones
  // released) until another priority is set.
  HRESULT SetAsForeground(BOOL foreground);
  HRESULT SetScreenPriority(int priority);

  // One pass: on the first call registers every page and locks the selected one as shown;
  // then advances the shown page to the tick, connects and opens a device when none is open,
  // draws and sends the page and reads the soft buttons. Service errors are absorbed and retried
  // on later passes (docs/framework.md).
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
