#include "tests/support/ReferenceFrame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tests/support/FramePng.h"
#include "tests/support/FrameText.h"

namespace fs = std::filesystem;

namespace {

bool ReadText(const fs::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A checkout may have turned the newlines into CR LF.
  std::string plain;
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  text = plain;
  return true;
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

fs::path WithSuffix(const fs::path& base, const char* suffix) {
  return fs::path(base.string() + suffix);
}

}  // namespace

::testing::AssertionResult MatchesReferenceFrame(const DeviceBitmap& image,
                                                 const std::string& reference) {
  fs::path base(reference);
  if (base.is_relative()) base = fs::path(FLIGHTLCD_SOURCE_DIR) / base;
  const fs::path expectedPath = WithSuffix(base, ".txt");
  const fs::path actualText = WithSuffix(base, ".actual.txt");
  const fs::path actualPng = WithSuffix(base, ".actual.png");
  const std::string actual = FrameText(image);

  std::string expected;
  if (!ReadText(expectedPath, expected)) {
    if (std::getenv("CI")) {
      return ::testing::AssertionFailure()
             << "no reference frame " << expectedPath.string() << "; this frame was drawn:\n"
             << actual;
    }
    if (!WriteText(expectedPath, actual)) {
      return ::testing::AssertionFailure() << "cannot write " << expectedPath.string();
    }
    std::printf("new reference frame written for review: %s\n", expectedPath.string().c_str());
    return ::testing::AssertionSuccess();
  }
  std::error_code ignored;
  if (expected == actual) {
    fs::remove(actualText, ignored);
    fs::remove(actualPng, ignored);
    return ::testing::AssertionSuccess();
  }
  WriteText(actualText, actual);
  WriteDeviceBitmapPng(image, actualPng.string(), kFramePngScale);
  return ::testing::AssertionFailure()
         << "frame differs from " << expectedPath.string() << " (actual frame written to "
         << actualPng.string() << ")\nexpected:\n"
         << expected << "actual:\n"
         << actual;
}
