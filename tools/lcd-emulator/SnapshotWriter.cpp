// Numbering and writing the LCD's pictures.
#include "tools/lcd-emulator/SnapshotWriter.h"

#include <cstdio>
#include <cstring>

#include "lcdsvc/DeviceBitmapPng.h"

// A picture is written on request or, with everyFrame_, from the core's change callback. Both ways
// end in Write, which runs under mutex_ because it advances the counter and replaces last_.
SnapshotWriter::SnapshotWriter(EmulatorCore& core, std::string directory, bool everyFrame)
    : core_(core), directory_(std::move(directory)), everyFrame_(everyFrame) {
  last_.format = kDeviceBitmapFormat;
}

std::string SnapshotWriter::WriteCurrent() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Write(core_.ShownImage());
}

void SnapshotWriter::OnEmulatorChanged(EmulatorChange change) {
  if (!everyFrame_ || change != EmulatorChange::kImage) return;
  const DeviceBitmap image = core_.ShownImage();
  std::lock_guard<std::mutex> lock(mutex_);
  // last_ starts zeroed, so a first picture equal to that is not written here; WriteCurrent makes
  // no such comparison.
  if (std::memcmp(image.pixels, last_.pixels, sizeof image.pixels) != 0) Write(image);
}

std::string SnapshotWriter::Write(const DeviceBitmap& image) {
  last_ = image;
  char name[32];
  std::snprintf(name, sizeof name, "lcd-%06u.png", static_cast<unsigned>(++written_));
  const std::string path = directory_ + "/" + name;
  return WriteDeviceBitmapPng(last_, path, kScale) ? path : std::string();
}
