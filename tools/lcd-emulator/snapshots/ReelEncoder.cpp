// APNG chunks of the LCD's pictures, on the PNG chunk framing and zlib of DeviceBitmapPng.
#include "tools/lcd-emulator/snapshots/ReelEncoder.h"

#include <algorithm>
#include <cstring>

#include "lcdsvc/DeviceBitmapPng.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// PNG row filters: a row like the one above it is all zeros under "up", which deflates to
// almost nothing (each LCD row is scale picture rows).
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

}  // namespace

ReelEncoder::ReelEncoder(int scale) : scale_(std::max(scale, 1)) {}

std::vector<uint8_t> ReelEncoder::Header(uint32_t frames) const {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(kLcdWidth * scale_));
  Put32(header, static_cast<uint32_t>(kLcdHeight * scale_));
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1-bit greyscale, no interlace
  PutPngChunk(out, "IHDR", header);
  const std::vector<uint8_t> actl = Actl(frames);
  out.insert(out.end(), actl.begin(), actl.end());
  return out;
}

std::vector<uint8_t> ReelEncoder::Actl(uint32_t frames) const {
  std::vector<uint8_t> data;
  Put32(data, frames);
  Put32(data, 0);  // plays: for ever
  std::vector<uint8_t> out;
  PutPngChunk(out, "acTL", data);
  return out;
}

std::vector<uint8_t> ReelEncoder::Fctl(uint32_t sequence, const ReelRect& rect,
                                       uint32_t delayMs) const {
  std::vector<uint8_t> data;
  Put32(data, sequence);
  Put32(data, static_cast<uint32_t>(rect.width * scale_));
  Put32(data, static_cast<uint32_t>(rect.height * scale_));
  Put32(data, static_cast<uint32_t>(rect.x * scale_));
  Put32(data, static_cast<uint32_t>(rect.y * scale_));
  Put16(data, std::min(delayMs, kLongestFrameMs));
  Put16(data, 1000);  // the delay in milliseconds
  data.push_back(0);  // dispose: none, the next frame draws over this one
  data.push_back(0);  // blend: source, the rectangle replaces what was there
  std::vector<uint8_t> out;
  PutPngChunk(out, "fcTL", data);
  return out;
}

std::vector<uint8_t> ReelEncoder::Frame(uint32_t& sequence, const DeviceBitmap& image,
                                        const ReelRect& rect, uint32_t delayMs) const {
  std::vector<uint8_t> out = Fctl(sequence, rect, delayMs);
  const bool first = sequence == 0;
  ++sequence;
  std::vector<uint8_t> data;
  if (!first) Put32(data, sequence++);
  const std::vector<uint8_t> deflated = DeflatedPngData(Rows(image, rect), 9);
  data.insert(data.end(), deflated.begin(), deflated.end());
  PutPngChunk(out, first ? "IDAT" : "fdAT", data);
  return out;
}

std::vector<uint8_t> ReelEncoder::End() {
  std::vector<uint8_t> out;
  PutPngChunk(out, "IEND", {});
  return out;
}

std::optional<ReelRect> ReelEncoder::ChangedRect(const DeviceBitmap& before,
                                                 const DeviceBitmap& after) {
  int left = kLcdWidth, right = -1, top = kLcdHeight, bottom = -1;
  for (int y = 0; y < kLcdHeight; ++y) {
    const int row = y * kLcdWidth;
    // Most rows are alike byte for byte: those need no pixel by pixel look.
    if (std::memcmp(before.pixels + row, after.pixels + row, kLcdWidth) == 0) continue;
    for (int x = 0; x < kLcdWidth; ++x) {
      const int i = row + x;
      if (IsLitPixel(before.pixels[i]) == IsLitPixel(after.pixels[i])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return ReelRect{left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's rows, each a filter byte and then its pixels, 8 to a byte, the leftmost in the
// top bit.
std::vector<uint8_t> ReelEncoder::Rows(const DeviceBitmap& image, const ReelRect& rect) const {
  const size_t width = static_cast<size_t>(rect.width * scale_);
  const size_t rowBytes = (width + 7) / 8;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(rect.height * scale_));
  for (int y = 0; y < rect.height; ++y) {
    const uint8_t* lcdRow = image.pixels + (rect.y + y) * kLcdWidth + rect.x;
    raw.push_back(kFilterNone);
    const size_t start = raw.size();
    raw.resize(start + rowBytes, 0);
    for (int x = 0; x < rect.width; ++x) {
      if (!IsLitPixel(lcdRow[x])) continue;
      for (size_t bit = static_cast<size_t>(x * scale_);
           bit < static_cast<size_t>((x + 1) * scale_); ++bit) {
        raw[start + bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      }
    }
    for (int repeat = 1; repeat < scale_; ++repeat) {
      raw.push_back(kFilterUp);
      raw.resize(raw.size() + rowBytes, 0);
    }
  }
  return raw;
}
