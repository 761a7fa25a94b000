// Abstract base of everything drawn on the LCD: shared geometry, flags and the virtual operations.
#pragma once

#include <windows.h>

class LcdCanvas;

// The tag a control's creator sets; only the facade reads it, to find the controls each of its
// Set calls takes. Every tag, with the control the facade gives it (docs/framework.md has the
// same table); a new kind the facade makes takes the next number.
enum LcdControlType : int {
  kLcdStreamingText = 0,  // LcdStreamingText: AddTextControl kind 0; SetText
  kLcdStaticText = 1,     // LcdTextControl: AddTextControl kind 1; SetText
  kLcdIcon = 2,           // LcdIconControl: AddIconControl
  kLcdProgressBar = 3,    // LcdProgressBar: AddProgressBar; SetProgressPos, SetProgressSize
  kLcdOtherControl = 4,   // the constructor's: any control not tagged, the facade's bitmap too
  kLcdHeadingTape = 5,    // LcdHeadingTape: AddHeadingTape; SetHeading
};

class LcdControl {
 public:
  LcdControl() = default;
  LcdControl(const LcdControl&) = delete;
  LcdControl& operator=(const LcdControl&) = delete;

  // The order of these declarations is the order of the table of virtual functions that
  // subclasses extend; keep it.
  virtual ~LcdControl() = default;
  // Acquires what the control draws with: 0, or a negative status. The base holds nothing.
  virtual int Initialize();
  // Releases what Initialize acquired; safe to call again and before Initialize.
  virtual void Shutdown();
  // The (x, y) and (cx, cy) forms pass on to the POINT and SIZE forms, so an override of
  // those sees every positioning and sizing.
  virtual void SetOrigin(int x, int y);
  virtual void SetOrigin(POINT origin);
  virtual POINT& GetOrigin();
  virtual void SetSize(int cx, int cy);
  // Also resets the content size to the new size.
  virtual void SetSize(const SIZE& size);
  virtual SIZE& GetSize();
  virtual int GetWidth();
  virtual int GetHeight();
  // Kept as given, not reduced to 0 or 1.
  virtual void SetVisible(BOOL visible);
  virtual BOOL IsVisible();
  // Controls that honour it (text) invert their content rectangle after drawing.
  virtual void SetInverted(BOOL inverted);
  // Back to the start of time-based behaviour (a scroll, an animation); the base has none.
  virtual void ResetUpdate();
  virtual void SetContentOffset(int x, int y);
  virtual void SetContentOffset(const POINT& offset);
  virtual POINT& GetContentOffset();
  virtual void SetContentSize(int cx, int cy);
  virtual void SetContentSize(const SIZE& size);
  virtual SIZE& GetContentSize();
  // TRANSPARENT (1) or OPAQUE (2); only text controls read it.
  virtual void SetBackgroundMode(int mode);
  virtual int GetBackgroundMode();
  virtual int GetControlType();
  virtual void SetControlType(int type);
  // Draws with the control's top-left at (0, 0) of the viewport the group set up, and leaves
  // the device context as it found it.
  virtual void OnDraw(LcdCanvas& canvas) = 0;
  // Once a pass, before drawing, with the pass's tick; the base ignores it.
  virtual void OnUpdate(DWORD tick);

 protected:
  SIZE size_ = {0, 0};
  POINT origin_ = {0, 0};
  BOOL visible_ = 1;
  BOOL inverted_ = 0;
  POINT contentOffset_ = {0, 0};
  SIZE contentSize_ = {0, 0};
  int backgroundMode_ = TRANSPARENT;
  int controlType_ = kLcdOtherControl;
};
