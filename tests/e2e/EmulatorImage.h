// The emulator's shown image read over its control interface, and pixel comparisons with it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lcdsvc/DeviceBitmap.h"
#include "tests/tools/EmulatorProcess.h"

// The image the emulator shows, lit pixels as 255; false when the answer was not a whole image.
bool ReadShownImage(const EmulatorProcess& emulator, DeviceBitmap& image);

// Every pixel lit in both or in neither (the service's threshold).
bool LitAlike(const DeviceBitmap& a, const DeviceBitmap& b);
// LitAlike as an assertion. Writes the actual frame as <build tree>/frames/<name>.png for a
// look; a mismatch also writes <name>.expected.png and shows both frames as text.
::testing::AssertionResult SameLitPixels(const DeviceBitmap& expected, const DeviceBitmap& actual,
                                         const std::string& name);
