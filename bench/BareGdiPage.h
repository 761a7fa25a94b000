// A flight page drawn with the fewest GDI calls that give the framework's image: the yardstick.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/TelemetryRecord.h"
#include "lcdsvc/DeviceBitmap.h"

// Each text of the page is one fill and one clipped ExtTextOutW into an 8-bit DIB section with
// the canvas's palette; the DC keeps the font, colours and background mode from Initialize.
class BareGdiPage {
 public:
  explicit BareGdiPage(int page) : page_(page) {}
  ~BareGdiPage();
  BareGdiPage(const BareGdiPage&) = delete;
  BareGdiPage& operator=(const BareGdiPage&) = delete;

  bool Initialize();
  // What a pass of the run loop does without the receive: the values formatted, the page drawn
  // and the image sent to the device with the buttons read, through the LcdSvc calls.
  void Pass(const TelemetryRecord& record, int32_t device);
  const DeviceBitmap& Image() const { return image_; }

 private:
  int page_;
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  const BYTE* pixels_ = nullptr;
  DeviceBitmap image_{};
};
