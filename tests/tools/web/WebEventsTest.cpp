// The web view's events: the packed picture and the state as JSON.
#include <gtest/gtest.h>

#include "tools/lcd-emulator/web/WebEvents.h"

namespace {

std::string DataOf(const std::string& event, const std::string& name) {
  const std::string head = "event: " + name + "\ndata: ";
  EXPECT_EQ(head, event.substr(0, head.size()));
  EXPECT_EQ("\n\n", event.substr(event.size() - 2));
  return event.substr(head.size(), event.size() - head.size() - 2);
}

TEST(WebEvents, PacksThePictureEightPixelsToAByte) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  // Only bytes above 128 are lit: pixels 0 and 2 make the first byte 0xA0.
  image.pixels[0] = 255;
  image.pixels[1] = 128;
  image.pixels[2] = 129;
  image.pixels[kLcdPixelCount - 1] = 200;
  const std::string data = DataOf(FrameEvent(image), "frame");
  // 860 bytes are 287 groups of four digits, the last one padded.
  ASSERT_EQ(1148u, data.size());
  EXPECT_EQ("oAAA", data.substr(0, 4));
  EXPECT_EQ(std::string(1140, 'A'), data.substr(4, 1140));
  EXPECT_EQ("AAE=", data.substr(1144));
}

TEST(WebEvents, PacksRowsOfTwentyBytes) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  // The first pixel of the second row is the top bit of byte 20, the last of the seventh group of
  // three bytes: that group's digits are "AACA".
  image.pixels[kLcdWidth] = 255;
  const std::string data = DataOf(FrameEvent(image), "frame");
  EXPECT_EQ(std::string(24, 'A') + "AACA" + "AAAA", data.substr(0, 32));
}

TEST(WebEvents, WritesTheStateAsOneLineOfJson) {
  EmulatorState state;
  state.plugged = false;
  state.buttons = 5;
  state.shown = 2;
  state.staleSeconds = 3;
  AppletState first;
  first.id = 1;
  first.name = "plain";
  first.priority = 64;
  first.hasImage = true;
  AppletState second;
  second.id = 2;
  second.name = "q\"b\\n\nt\t\x7f\xc3\xa9\xff";
  second.priority = 128;
  second.hasImage = true;
  second.onDisplay = true;
  state.applets = {first, second};
  EXPECT_EQ(
      "{\"plugged\":false,\"buttons\":5,\"shown\":2,\"stale\":3,\"applets\":["
      "{\"id\":1,\"name\":\"plain\",\"priority\":64,\"image\":true,\"shown\":false},"
      // Escaped as JSON, what is past ASCII too; a byte that is no UTF-8 is U+FFFD.
      "{\"id\":2,\"name\":\"q\\\"b\\\\n\\nt\\t\\u007f\\u00e9\\ufffd\",\"priority\":128,"
      "\"image\":true,\"shown\":true}]}",
      DataOf(StateEvent(state), "state"));
  EXPECT_EQ("{\"plugged\":true,\"buttons\":0,\"shown\":-1,\"stale\":0,\"applets\":[]}",
            DataOf(StateEvent(EmulatorState{}), "state"));
}

}  // namespace
