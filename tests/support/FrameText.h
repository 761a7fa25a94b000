// An LCD frame as text, two pixel rows per line in Unicode half blocks, for messages and diffs.
#pragma once

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// UTF-8, 22 lines of 160 characters, each ending in a newline; the last holds row 42 only.
std::string FrameText(const DeviceBitmap& image);
