// Holds one-pixel regions, the cheapest GDI object, until the table is full.
#include "tests/facade/ScarceGdiHandles.h"

namespace {

// Windows allows 10,000 handles a process by default and Wine about 65,500; far more than
// either means the table has no limit this can reach.
constexpr int kMostTried = 1 << 20;

}  // namespace

ScarceGdiHandles::ScarceGdiHandles(int spare) {
  held_.reserve(1 << 17);
  while (static_cast<int>(held_.size()) < kMostTried) {
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    if (!region) {
      filled_ = true;
      break;
    }
    held_.push_back(region);
  }
  for (int i = 0; i < spare && !held_.empty(); ++i) {
    DeleteObject(held_.back());
    held_.pop_back();
  }
}

ScarceGdiHandles::~ScarceGdiHandles() {
  for (HRGN region : held_) DeleteObject(region);
}
