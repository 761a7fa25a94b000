// Fills the process's GDI handle table while it lives, leaving only a few handles free.
#pragma once

#include <windows.h>

#include <vector>

class ScarceGdiHandles {
 public:
  // Takes handles until the table refuses one, then gives spare of them back. Filled() says
  // whether the table did refuse one within the limit of what is tried.
  explicit ScarceGdiHandles(int spare);
  ~ScarceGdiHandles();
  ScarceGdiHandles(const ScarceGdiHandles&) = delete;
  ScarceGdiHandles& operator=(const ScarceGdiHandles&) = delete;

  bool Filled() const { return filled_; }
  // Handles held, the table's room for others less the spare.
  int Held() const { return static_cast<int>(held_.size()); }

 private:
  std::vector<HRGN> held_;
  bool filled_ = false;
};
