// Writes a frame as a PNG under the build tree, scaled up for looking at it.
#pragma once

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// Pictures of frames are this many times the LCD's size in each direction.
constexpr int kFramePngScale = 4;

// <build tree>/frames/<name>.png at four times the LCD's size; returns the path, or an empty
// string when it could not be written.
std::string WriteFramePng(const DeviceBitmap& image, const std::string& name);
