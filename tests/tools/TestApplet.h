// An applet in tests of the emulator's core: connected, its device open, sending and reading.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/lcd-emulator/core/EmulatorCore.h"

// A picture whose first pixel tells it apart.
inline DeviceBitmap TestImage(uint8_t firstPixel) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  image.pixels[0] = firstPixel;
  return image;
}

// An applet connected and with its device open.
struct TestApplet {
  TestApplet(EmulatorCore& core, const std::string& name) : core(core) {
    EXPECT_EQ(kLcdSuccess, core.Connect(
                               name, [this] { ++drops; }, id));
    EXPECT_EQ(kLcdSuccess, core.Open(id, 0, device));
  }
  uint32_t Send(uint32_t priority, uint8_t firstPixel = 255) {
    return core.UpdateBitmap(id, device, TestImage(firstPixel), priority);
  }
  uint32_t Buttons() {
    uint32_t buttons = 99;
    EXPECT_EQ(kLcdSuccess, core.ReadSoftButtons(id, device, buttons));
    return buttons;
  }
  EmulatorCore& core;
  int32_t id = -1;
  int32_t device = -1;
  int drops = 0;
};
