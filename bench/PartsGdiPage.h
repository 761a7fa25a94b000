// A flight page drawn with exactly the GDI calls the framework makes for it, without the
// framework: what the drawing rules themselves cost, apart from the framework's own work.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/TelemetryRecord.h"
#include "bench/FlightPageLayout.h"
#include "lcdsvc/DeviceBitmap.h"

// Per pass, as the framework does for the shown page: the canvas selected and cleared; for each
// text a clip region, the viewport at its origin lifted by its content offset, both opaque
// fills, map mode, background mode, its own font and colour set, the two measuring passes when
// its text changed, the text drawn and everything put back; GDI flushed, the rows copied into
// the device image, the image sent and the buttons read.
class PartsGdiPage {
 public:
  explicit PartsGdiPage(int page) : page_(page) {}
  ~PartsGdiPage();
  PartsGdiPage(const PartsGdiPage&) = delete;
  PartsGdiPage& operator=(const PartsGdiPage&) = delete;

  bool Initialize();
  void Pass(const TelemetryRecord& record, int32_t device);
  const DeviceBitmap& Image() const { return image_; }

 private:
  static constexpr int kMostTexts = 12;
  static constexpr int kLongestText = 32;
  struct Shown {
    wchar_t text[kLongestText];
    int length;
    bool measurePending;
    HFONT font;
  };

  void DrawText(const FlightPageText& layout, Shown& shown);

  int page_;
  size_t count_ = 0;
  const FlightPageText* layout_ = nullptr;
  Shown shown_[kMostTexts] = {};
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  const BYTE* pixels_ = nullptr;
  DRAWTEXTPARAMS params_ = {sizeof(DRAWTEXTPARAMS), 0, 0, 0, 0};
  DeviceBitmap image_{};
};
