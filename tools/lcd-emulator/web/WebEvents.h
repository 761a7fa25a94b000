// The web view's live messages, as server-sent events: the LCD's picture and the emulator's state.
#pragma once

#include <string>

#include "lcdsvc/DeviceBitmap.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"

// "event: frame", data: the picture as base64 of 43 rows of 20 bytes, the leftmost pixel in the
// top bit, a set bit for a lit pixel.
std::string FrameEvent(const DeviceBitmap& image);

// "event: state", data: one line of JSON, {"plugged":…,"buttons":…,"shown":…,"stale":…,
// "applets":[…]} (stale: EmulatorState::staleSeconds), each
// applet {"id":…,"name":…,"priority":…,"image":…,"shown":…}, in connect order.
std::string StateEvent(const EmulatorState& state);
