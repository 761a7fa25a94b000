// Writes a frame as a PNG under the build tree, scaled up for looking at it.
#pragma once

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// <build tree>/frames/<name>.png at four times the LCD's size; returns the path, or an empty
// string when it could not be written.
std::string WriteFramePng(const DeviceBitmap& image, const std::string& name);
