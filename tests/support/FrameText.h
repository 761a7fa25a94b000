// An LCD frame as text, two pixel rows per line in Unicode half blocks, for messages and diffs.
#pragma once

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// UTF-8, 22 lines of 160 characters, each ending in a newline; the last holds row 42 only.
std::string FrameText(const DeviceBitmap& image);
// The frame a FrameText text shows, lit pixels as 255; false when text is not such a rendering.
bool ReadFrameText(const std::string& text, DeviceBitmap& image);
