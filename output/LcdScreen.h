// One full LCD image: a 160 x 43 group with a canvas of its own and a lifetime.
#pragma once

#include "controls/LcdGroup.h"
#include "output/LcdCanvas.h"

class LcdScreen : public LcdGroup {
 public:
  // Never expires when given as the lifetime.
  static constexpr DWORD kNeverExpires = 0xFFFFFFFF;

  LcdScreen() = default;

  ~LcdScreen() override;
  // Forces origin (0, 0) and size 160 x 43, then makes the canvas: 0 or the canvas's failure.
  int Initialize() override;
  // Releases the canvas; the children stay.
  void Shutdown() override;

  // Clears the canvas and draws every visible child; E_FAIL when the canvas is unusable.
  virtual int Draw();
  // Stores how long the lifetime has run at tick (wrap-safe) and advances every child.
  virtual void Update(DWORD tick);
  // mask is one soft-button bit (1, 2, 4 or 8); a plain screen ignores both.
  virtual void OnSoftButtonDown(DWORD mask);
  virtual void OnSoftButtonUp(DWORD mask);
  // True when the lifetime was never started or has been exceeded.
  virtual BOOL HasExpired();

  // Starts the lifetime now (by the framework's tick counter).
  void SetExpiration(DWORD lifetime);
  // The image of the last drawing; null while the canvas is empty.
  DeviceBitmap* GetDeviceBitmap() { return canvas_.GetDeviceBitmap(); }
  BITMAPINFO* GetBitmapInfo() const { return canvas_.GetBitmapInfo(); }

 protected:
  LcdCanvas canvas_;
  // Kept apart from the start tick, which can read 0 like any other tick.
  BOOL started_ = FALSE;
  DWORD startTick_ = 0;
  DWORD elapsed_ = 0;
  DWORD lifetime_ = 0;
};
