// Paints the emulator's window with GDI: the LCD at screen size, its buttons, the applets and,
// given a pairing address, the phone panel with its QR code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/views/WindowView.h"

class QrCode;

// Its fonts and pictures belong to the thread that made it, the window's.
class WindowPainter {
 public:
  // pairingAddress: the address a phone opens; empty for no phone panel.
  explicit WindowPainter(const std::string& pairingAddress);
  ~WindowPainter();
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;

  // The client area's width, wider by the phone panel when there is one.
  int Width() const { return width_; }
  // Everything the window shows, drawn into dc (the client area's size).
  void Paint(HDC dc, const EmulatorState& state, const DeviceBitmap& image, const WindowInfo& info,
             const std::wstring& note, bool recording) const;
  // UTF-8 as the window's text; control characters, which would garble a line, become '?'.
  static std::wstring Widen(const std::string& utf8);

 private:
  // The QR code black on white, quiet zone included, each module the same whole number of pixels.
  void MakeQr(const QrCode& code);
  void PaintLcd(HDC dc, const DeviceBitmap& image, bool plugged) const;
  void PaintApplets(HDC dc, const EmulatorState& state) const;
  void PaintPhone(HDC dc) const;

  HFONT title_ = nullptr;
  HFONT body_ = nullptr;
  HFONT bold_ = nullptr;
  HFONT big_ = nullptr;
  HBITMAP lcd_ = nullptr;
  uint32_t* lcdPixels_ = nullptr;
  HBITMAP qr_ = nullptr;
  int qrSide_ = 0;
  std::wstring address_;  // empty: no phone panel
  int width_;
};
