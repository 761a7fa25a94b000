// Packing the picture, writing the state as JSON, and the event framing.
#include "tools/lcd-emulator/web/WebEvents.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/lcd-emulator/core/QuotedText.h"

namespace {

// Turns the LCD picture and the emulator's state into complete server-sent events: an event name,
// one data line and the blank line that ends the event. The picture is packed to one bit per pixel
// and sent as base64, while the state is written as JSON piece by piece, with applet names
// escaped. Nothing is kept between calls.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // The last group may have only one or two bytes. Missing bytes count as zero bits and '='
    // takes the place of their digits, so the single byte 0xFF gives "/w==".
    const uint32_t group =
        bytes[i] << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += left > 1 ? kDigits[group >> 6 & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// Applets name themselves, so their names are escaped to stay one valid JSON string on one line.
std::string JsonString(const std::string& text) { return QuotedText(text, "\\u%04x"); }

const char* JsonBool(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string FrameEvent(const DeviceBitmap& image) {
  constexpr int kRowBytes = kLcdWidth / 8;
  std::vector<uint8_t> packed(kRowBytes * kLcdHeight, 0);
  for (int i = 0; i < kLcdPixelCount; ++i) {
    // Pixel 10 sets 0x20 in byte 1. The running index can be divided directly because a row fills
    // whole bytes, with no padding between rows.
    if (IsLitPixel(image.pixels[i])) packed[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return "event: frame\ndata: " + Base64(packed) + "\n\n";
}

std::string StateEvent(const EmulatorState& state) {
  std::string json = std::string("{\"plugged\":") + JsonBool(state.plugged) +
                     ",\"buttons\":" + std::to_string(state.buttons) +
                     ",\"shown\":" + std::to_string(state.shown) +
                     ",\"stale\":" + std::to_string(state.staleSeconds) + ",\"applets\":[";
  for (size_t i = 0; i < state.applets.size(); ++i) {
    const AppletState& a = state.applets[i];
    if (i) json += ',';
    json += "{\"id\":" + std::to_string(a.id) + ",\"name\":" + JsonString(a.name) +
            ",\"priority\":" + std::to_string(a.priority) + ",\"image\":" + JsonBool(a.hasImage) +
            ",\"shown\":" + JsonBool(a.onDisplay) + "}";
  }
  return "event: state\ndata: " + json + "]}\n\n";
}
