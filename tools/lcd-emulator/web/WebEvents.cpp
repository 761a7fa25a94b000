// Packing the picture, writing the state as JSON, and the event framing.
#include "tools/lcd-emulator/web/WebEvents.h"

#include <boost/beast/core/detail/base64.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

std::string FrameEvent(const DeviceBitmap& image) {
  constexpr int kRowBytes = kLcdWidth / 8;
  std::vector<uint8_t> packed(kRowBytes * kLcdHeight, 0);
  for (int i = 0; i < kLcdPixelCount; ++i) {
    if (IsLitPixel(image.pixels[i])) packed[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  std::string base64(boost::beast::detail::base64::encoded_size(packed.size()), '\0');
  base64.resize(boost::beast::detail::base64::encode(base64.data(), packed.data(), packed.size()));
  return "event: frame\ndata: " + base64 + "\n\n";
}

std::string StateEvent(const EmulatorState& state) {
  // In the order written, so that a reader sees the fields as they are documented.
  nlohmann::ordered_json applets = nlohmann::ordered_json::array();
  for (const AppletState& a : state.applets) {
    applets.push_back({{"id", a.id},
                       {"name", a.name},
                       {"priority", a.priority},
                       {"image", a.hasImage},
                       {"shown", a.onDisplay}});
  }
  const nlohmann::ordered_json json = {{"plugged", state.plugged},
                                       {"buttons", state.buttons},
                                       {"shown", state.shown},
                                       {"stale", state.staleSeconds},
                                       {"applets", std::move(applets)}};
  // Applets name themselves: every character past ASCII is escaped and bytes that are no UTF-8
  // become U+FFFD, so that the name stays one valid JSON string on one line.
  return "event: state\ndata: " +
         json.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + "\n\n";
}
