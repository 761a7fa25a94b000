/*
 * Forwards each pass to a list of borrowed controls. A child's drawing is confined by a clip
 * region and a moved viewport, both undone before the next child's turn.
 */
#include "controls/LcdGroup.h"

#include <algorithm>

#include "output/LcdCanvas.h"

LcdGroup::~LcdGroup() = default;

void LcdGroup::SetVisible(BOOL visible) {
  for (LcdControl* control : controls_) control->SetVisible(visible);
  LcdControl::SetVisible(visible);
}

void LcdGroup::ResetUpdate() {
  for (LcdControl* control : controls_) control->ResetUpdate();
}

void LcdGroup::OnDraw(LcdCanvas& canvas) {
  const HDC dc = canvas.GetHdc();
  for (LcdControl* control : controls_) {
    if (!control->IsVisible()) continue;
    const POINT origin = control->GetOrigin();
    const int width = control->GetWidth();
    const int height = control->GetHeight();
    // The DC keeps its own copy of the region; a region that could not be made selects none,
    // and the child is then drawn unclipped.
    HRGN clip = CreateRectRgn(origin.x, origin.y, origin.x + width, origin.y + height);
    // Clip regions are in device units, so the viewport moves below do not shift this rectangle.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    POINT previousViewport = {0, 0};
    SetViewportOrgEx(dc, origin.x, origin.y, &previousViewport);
    const POINT offset = control->GetContentOffset();
    // With origin (10, 5) and offset (-3, 0) the child's (0, 0) lands at device (7, 5), and its
    // first three columns are clipped away.
    OffsetViewportOrgEx(dc, offset.x, offset.y, nullptr);
    control->OnDraw(canvas);
    SelectClipRgn(dc, nullptr);
    // The origin saved before both moves undoes them together.
    SetViewportOrgEx(dc, previousViewport.x, previousViewport.y, nullptr);
  }
}

void LcdGroup::OnUpdate(DWORD tick) {
  for (LcdControl* control : controls_) control->OnUpdate(tick);
}

int LcdGroup::AddControl(LcdControl* control) {
  controls_.push_back(control);
  return 1;
}

int LcdGroup::RemoveControl(LcdControl* control) {
  const auto found = std::find(controls_.begin(), controls_.end(), control);
  if (found != controls_.end()) controls_.erase(found);
  return 0;
}
