// An LCD frame as text: two pixel rows per line drawn with Unicode half blocks (UTF-8), for
// failure messages, reference frames and reading frames in a terminal.
#pragma once

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// 22 lines of 160 characters, each ending in a newline; the last line holds row 42 only.
std::string FrameText(const DeviceBitmap& image);
