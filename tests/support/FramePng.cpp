/*
 * Builds the path under the build tree, creates its directory and hands the scaled writing to
 * WriteDeviceBitmapPng.
 */
#include "tests/support/FramePng.h"

#include <filesystem>

#include "lcdsvc/DeviceBitmapPng.h"

std::string WriteFramePng(const DeviceBitmap& image, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(FLIGHTLCD_BINARY_DIR) / "frames" / (name + ".png");
  // A directory that cannot be created does not throw here; the write decides the result.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return WriteDeviceBitmapPng(image, path.string(), kFramePngScale) ? path.string() : std::string();
}
