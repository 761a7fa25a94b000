// Compares frames with committed references and leaves what a reviewer needs beside them.
#include "tests/support/ReferenceFrame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tests/support/FramePng.h"
#include "tests/support/FrameText.h"

namespace fs = std::filesystem;

namespace {

// A variable set to an empty string counts as not set.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Returns false only when the file cannot be opened; an empty file reads as empty text.
bool ReadText(const fs::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A checkout may have turned the newlines into CR LF.
  std::string plain;
  // FrameText writes bare newlines, so dropping every CR lets the texts be compared exactly.
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  text = plain;
  return true;
}

// Creates missing directories first. Their error is not looked at, since the file then fails to
// open and the stream's state gives false.
bool WriteText(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

// Appends instead of replacing an extension, so a dot in the name survives: "gauge.v2" becomes
// "gauge.v2.txt".
fs::path WithSuffix(const fs::path& base, const char* suffix) {
  return fs::path(base.string() + suffix);
}

fs::path BasePath(const std::string& reference) {
  fs::path base(reference);
  return base.is_relative() ? fs::path(FLIGHTLCD_SOURCE_DIR) / base : base;
}

// Grey where both are lit, white where only actual is, a white outline where only expected is.
std::vector<uint8_t> DifferencePicture(const DeviceBitmap& expected, const DeviceBitmap& actual) {
  const int scale = kFramePngScale;
  const int width = kLcdWidth * scale;
  std::vector<uint8_t> grey(static_cast<size_t>(width) * kLcdHeight * scale, 0);
  for (int y = 0; y < kLcdHeight * scale; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division maps each scaled point back to its LCD pixel: at scale 4, x = 9 and y = 5
      // fall in column 2 of row 1, index 162.
      const int pixel = (y / scale) * kLcdWidth + x / scale;
      const bool want = IsLitPixel(expected.pixels[pixel]);
      const bool have = IsLitPixel(actual.pixels[pixel]);
      // The outer ring of each pixel's block: 12 of the 16 points at scale 4, leaving a black 2 x
      // 2 centre in an outline.
      const bool edge =
          x % scale == 0 || y % scale == 0 || x % scale == scale - 1 || y % scale == scale - 1;
      uint8_t value = 0;
      if (want && have) value = 96;
      if (have && !want) value = 255;
      if (want && !have && edge) value = 255;
      grey[static_cast<size_t>(y) * width + x] = value;
    }
  }
  return grey;
}

// The text is written first; if that fails, the picture is not attempted.
bool WriteReference(const fs::path& base, const DeviceBitmap& image, const std::string& text) {
  return WriteText(WithSuffix(base, ".txt"), text) &&
         WriteDeviceBitmapPng(image, WithSuffix(base, ".png").string(), kFramePngScale);
}

// Names that do not exist are no error, so this can run after every accepted frame.
void RemoveMismatchFiles(const fs::path& base) {
  std::error_code ignored;
  for (const char* suffix : {".actual.txt", ".actual.png", ".diff.png"}) {
    fs::remove(WithSuffix(base, suffix), ignored);
  }
}

}  // namespace

::testing::AssertionResult MatchesReferenceFrame(const DeviceBitmap& image,
                                                 const std::string& reference) {
  const fs::path base = BasePath(reference);
  const fs::path expectedPath = WithSuffix(base, ".txt");
  const std::string actual = FrameText(image);
  const bool ci = IsSet("CI");
  // CI overrides the refresh variable, so a run there cannot rewrite a reference.
  const bool refresh = IsSet(kRefreshReferencesVariable) && !ci;

  std::string expected;
  const bool found = ReadText(expectedPath, expected);
  // Only the picture's presence is checked; its content is never compared.
  const bool pictureFound = fs::exists(WithSuffix(base, ".png"));
  if (found && expected == actual && pictureFound) {
    RemoveMismatchFiles(base);
    return ::testing::AssertionSuccess();
  }
  // A full match has already returned, so refresh here means that the text differs. A matching
  // text without its picture also comes this way, to have the picture written again.
  if (!found || refresh || (expected == actual && !pictureFound)) {
    // As refresh is false under CI, this is reached only when the text or the picture is missing.
    if (ci) {
      return ::testing::AssertionFailure() << "no reference frame " << expectedPath.generic_string()
                                           << " (or its .png); this frame was drawn:\n"
                                           << actual;
    }
    if (!WriteReference(base, image, actual)) {
      return ::testing::AssertionFailure() << "cannot write " << expectedPath.generic_string();
    }
    // Clears what an earlier mismatch left, which would not belong to the new reference.
    RemoveMismatchFiles(base);
    std::printf("reference frame written for review: %s\n", expectedPath.generic_string().c_str());
    return ::testing::AssertionSuccess();
  }
  const fs::path actualPng = WithSuffix(base, ".actual.png");
  const fs::path diffPng = WithSuffix(base, ".diff.png");
  WriteText(WithSuffix(base, ".actual.txt"), actual);
  WriteDeviceBitmapPng(image, actualPng.string(), kFramePngScale);
  DeviceBitmap wanted;
  // A reference text that is not a valid rendering cannot be drawn, so it gets no difference
  // picture; the frame still fails.
  if (ReadFrameText(expected, wanted)) {
    WritePngFile(EncodeGreyPng(DifferencePicture(wanted, image), kLcdWidth * kFramePngScale,
                               kLcdHeight * kFramePngScale),
                 diffPng.string());
  }
  return ::testing::AssertionFailure()
         << "frame differs from " << expectedPath.generic_string() << " (actual frame written to "
         << actualPng.generic_string() << ", differences to " << diffPng.generic_string()
         << "; scripts/refresh-references rewrites references after an intended change)\n"
         << "expected:\n"
         << expected << "actual:\n"
         << actual;
}

// A missing reference gives false, so a wait simply goes on. The .png is not looked at, unlike in
// MatchesReferenceFrame.
bool LooksLikeReferenceFrame(const DeviceBitmap& image, const std::string& reference) {
  std::string expected;
  return ReadText(WithSuffix(BasePath(reference), ".txt"), expected) &&
         expected == FrameText(image);
}
