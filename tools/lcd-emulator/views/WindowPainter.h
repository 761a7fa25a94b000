// Paints the emulator's window with GDI: the LCD at screen size, its buttons, the applets and,
// given addresses for a phone, the phone panel with the picked one's network and QR code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/platform/NetworkAddresses.h"
#include "tools/lcd-emulator/views/WindowView.h"

class QrCode;

// Its fonts and pictures belong to the thread that made it, the window's.
class WindowPainter {
 public:
  // phoneAddresses: what a phone opens on each network; none for no phone panel. The first is
  // picked.
  explicit WindowPainter(std::vector<PhoneAddress> phoneAddresses);
  ~WindowPainter();
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;

  // The client area's width, wider by the phone panel when there is one.
  int Width() const { return width_; }
  // Everything the window shows, drawn into dc (the client area's size).
  void Paint(HDC dc, const EmulatorState& state, const DeviceBitmap& image, const WindowInfo& info,
             const std::wstring& note, bool recording) const;
  // Shows the phone address of that index (of phoneAddresses) from the next paint on.
  void Pick(size_t index);
  size_t Picked() const { return picked_; }
  // How a network is named in the panel and in its menu: its address, and its adapter's name
  // after the separator.
  static std::wstring NetworkName(const NetworkAddress& network, const wchar_t* separator);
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
  void PaintNetworkPicker(HDC dc) const;

  HBITMAP qr_ = nullptr;  // of the picked address
  int qrSide_ = 0;
  std::vector<PhoneAddress> phones_;  // none: no phone panel
  size_t picked_ = 0;
  std::wstring address_;  // the picked one's
  int width_;
};
