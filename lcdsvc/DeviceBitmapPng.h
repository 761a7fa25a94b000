// Writes a DeviceBitmap as a PNG picture: lit pixels white, dark pixels black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lcdsvc/DeviceBitmap.h"

// Appends one PNG chunk (length, type, data, CRC) to out; for writers of other PNG kinds.
void PutPngChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data);
// The zlib stream of raw, as a PNG's image data holds it; level is zlib's, 0 to 9 (-1: its
// default).
std::vector<uint8_t> DeflatedPngData(const std::vector<uint8_t>& raw, int level = -1);

// A greyscale picture's PNG file bytes; grey holds width × height bytes, top row first.
std::vector<uint8_t> EncodeGreyPng(const std::vector<uint8_t>& grey, uint32_t width,
                                   uint32_t height);
// The PNG file's bytes; each LCD pixel becomes a square of scale × scale picture pixels.
std::vector<uint8_t> EncodeDeviceBitmapPng(const DeviceBitmap& image, int scale = 1);

// Writes PNG bytes to path; false when the file cannot be written.
bool WritePngFile(const std::vector<uint8_t>& png, const std::string& path);
// Writes the frame's PNG to path; false when the file cannot be written.
bool WriteDeviceBitmapPng(const DeviceBitmap& image, const std::string& path, int scale = 1);
