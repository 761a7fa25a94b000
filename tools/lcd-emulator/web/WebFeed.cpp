// Encoding the picture and the state only when they changed.
#include "tools/lcd-emulator/web/WebFeed.h"

#include <cstring>

#include "tools/lcd-emulator/web/WebEvents.h"

// Compares the picture by its pixels and the state by its encoded text, and replaces an event's
// pointer only on a difference; streams holding the old event keep it alive.
void WebFeed::Refresh(const EmulatorCore& core) {
  const DeviceBitmap image = core.ShownImage();
  if (!image_ || std::memcmp(image_->pixels, image.pixels, sizeof image.pixels) != 0) {
    image_ = image;
    frame_ = std::make_shared<const std::string>(FrameEvent(image));
  }
  std::string state = StateEvent(core.State());
  if (!state_ || *state_ != state) state_ = std::make_shared<const std::string>(std::move(state));
}
