// The web view's page files, built into the program from tools/lcd-emulator/web/.
#pragma once

#include <cstddef>

struct WebAsset {
  const char* path;  // where it is served: "/" for index.html, else "/" and the file's name
  const char* contentType;
  const unsigned char* data;
  size_t size;
};

// Defined by the file that the build generates from the folder.
extern const WebAsset kWebAssets[];
extern const size_t kWebAssetCount;
