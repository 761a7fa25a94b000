// PNG pictures of LCD frames: zlib deflates the rows, the chunks are framed here.
#include "lcdsvc/DeviceBitmapPng.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Writes the highest byte first, the order PNG uses for its integers: 160 becomes 00 00 00 A0.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

void PutPngChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  // Marks where the type begins, because the CRC covers type and data but not the length. It is an
  // index, not a pointer, since the inserts below may move the buffer.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> DeflatedPngData(const std::vector<uint8_t>& raw, int level) {
  // compressBound gives the worst-case size, so the buffer cannot be too small for the stream.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(size);
  // Fails only for a level out of range, which then falls back to the default.
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
    // compress2 uses size for both capacity and result, so it is set again before the second try.
    size = compressBound(static_cast<uLong>(raw.size()));
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
  }
  // size now holds the bytes really written; the unused tail is cut off.
  z.resize(size);
  return z;
}

std::vector<uint8_t> EncodeGreyPng(const std::vector<uint8_t>& grey, uint32_t width,
                                   uint32_t height) {
  std::vector<uint8_t> raw;
  // Each row gains one filter byte: a 160 x 43 picture needs 161 * 43 = 6,923 bytes.
  raw.reserve((width + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type: none
    raw.insert(raw.end(), grey.begin() + y * width, grey.begin() + (y + 1) * width);
  }
  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit greyscale, no interlace
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(png, "IHDR", header);
  PutPngChunk(png, "IDAT", DeflatedPngData(raw));
  PutPngChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> EncodeDeviceBitmapPng(const DeviceBitmap& image, int scale) {
  // Also keeps the divisions by scale below from dividing by zero.
  if (scale < 1) scale = 1;
  const uint32_t width = kLcdWidth * scale, height = kLcdHeight * scale;
  std::vector<uint8_t> grey;
  grey.reserve(width * height);
  for (uint32_t y = 0; y < height; ++y) {
    // Integer division repeats rows and columns: at scale 3, picture rows 0 to 2 read LCD row 0
    // and rows 3 to 5 read row 1.
    const uint8_t* row = image.pixels + (y / scale) * kLcdWidth;
    for (uint32_t x = 0; x < width; ++x) grey.push_back(IsLitPixel(row[x / scale]) ? 255 : 0);
  }
  return EncodeGreyPng(grey, width, height);
}

bool WritePngFile(const std::vector<uint8_t>& png, const std::string& path) {
  // Binary mode stops Windows from expanding newline bytes inside the image data.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose comes first in the expression so the file is closed even after a short write; its
  // result counts because buffered bytes may fail only then.
  return std::fclose(file) == 0 && written;
}

bool WriteDeviceBitmapPng(const DeviceBitmap& image, const std::string& path, int scale) {
  return WritePngFile(EncodeDeviceBitmapPng(image, scale), path);
}
