// Writes a DeviceBitmap as a PNG picture: lit pixels white, dark pixels black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lcdsvc/DeviceBitmap.h"

// The PNG file's bytes; each LCD pixel becomes a square of scale × scale picture pixels.
std::vector<uint8_t> EncodeDeviceBitmapPng(const DeviceBitmap& image, int scale = 1);

// Writes the PNG to path; false when the file cannot be written.
bool WriteDeviceBitmapPng(const DeviceBitmap& image, const std::string& path, int scale = 1);
