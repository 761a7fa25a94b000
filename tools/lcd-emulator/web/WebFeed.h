// The live events that every page's stream sends, each encoded once when it changes and shared
// by all the streams, however many pages show the emulator.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lcdsvc/DeviceBitmap.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"

// Used from one thread (the web view's).
class WebFeed {
 public:
  using Event = std::shared_ptr<const std::string>;

  // Reads the core and encodes its picture and its state again where they differ from what was
  // read last.
  void Refresh(const EmulatorCore& core);
  // The latest of each, null before the first Refresh. A stream compares these pointers with
  // those it sent last: a new event is a new pointer.
  const Event& Frame() const { return frame_; }
  const Event& State() const { return state_; }

 private:
  std::optional<DeviceBitmap> image_;
  Event frame_;
  Event state_;
};
