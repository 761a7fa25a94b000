// The bytes of a reel: an animated PNG (APNG) of the LCD's pictures, 1 bit per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lcdsvc/DeviceBitmap.h"

// A rectangle of the LCD, in LCD pixels.
struct ReelRect {
  int x = 0;
  int y = 0;
  int width = kLcdWidth;
  int height = kLcdHeight;
};

// A reel is the PNG signature, IHDR (1-bit greyscale, lit pixels white), acTL (the number of
// frames, played in a loop), then each frame as fcTL (its rectangle and how long it shows)
// followed by its pixels (IDAT for the first, which is the full picture and also what a viewer
// without animation shows; fdAT for the rest, each only the rectangle that changed, drawn over
// what was there), and IEND. acTL and fcTL have fixed sizes at known places, so that a writer
// can rewrite a frame count or a duration in place.
class ReelEncoder {
 public:
  // Each LCD pixel becomes scale x scale picture pixels.
  explicit ReelEncoder(int scale);

  static constexpr size_t kActlOffset = 33;  // after the signature and IHDR
  static constexpr size_t kActlSize = 20;
  static constexpr size_t kFctlSize = 38;
  static constexpr size_t kEndSize = 12;
  // The longest a frame can show (fcTL counts milliseconds in 16 bits); a picture that stays
  // longer takes further frames.
  static constexpr uint32_t kLongestFrameMs = 65535;

  // The signature, IHDR and the acTL of a reel of `frames` frames.
  std::vector<uint8_t> Header(uint32_t frames) const;
  std::vector<uint8_t> Actl(uint32_t frames) const;
  // The fcTL of frame sequence number `sequence` (sequence numbers count fcTL and fdAT chunks
  // together, from 0).
  std::vector<uint8_t> Fctl(uint32_t sequence, const ReelRect& rect, uint32_t delayMs) const;
  // A frame's chunks: its fcTL and its pixels within rect. sequence is the next sequence number
  // and moves past the frame's chunks; the frame with sequence 0 must be the full picture.
  std::vector<uint8_t> Frame(uint32_t& sequence, const DeviceBitmap& image, const ReelRect& rect,
                             uint32_t delayMs) const;
  static std::vector<uint8_t> End();

  // The smallest rectangle holding every pixel that differs, none when the pictures are alike.
  static std::optional<ReelRect> ChangedRect(const DeviceBitmap& before, const DeviceBitmap& after);

 private:
  std::vector<uint8_t> Rows(const DeviceBitmap& image, const ReelRect& rect) const;

  int scale_;
};
