// A control that passes visibility, updates and clipped drawing down to its ordered children.
#pragma once

#include <vector>

#include "controls/LcdControl.h"

class LcdGroup : public LcdControl {
 public:
  LcdGroup() = default;

  ~LcdGroup() override;
  // Every child first, then the group's own flag.
  void SetVisible(BOOL visible) override;
  void ResetUpdate() override;
  // Draws each visible child in list order with the clip region set to the child's rectangle
  // and the viewport at its origin moved by its content offset; leaves no clip region and
  // the previous viewport origin behind.
  void OnDraw(LcdCanvas& canvas) override;
  // Every child, visible or not.
  void OnUpdate(DWORD tick) override;

  // The list does not own its controls; the same control may be added more than once.
  // Returns 1.
  int AddControl(LcdControl* control);
  // Takes out the first entry equal to control, if any; returns 0 either way.
  int RemoveControl(LcdControl* control);

 protected:
  // List order is update order and draw order: later children paint over earlier ones.
  std::vector<LcdControl*> controls_;
};
