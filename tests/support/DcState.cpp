/*
 * Takes snapshots of a device context before and after a control draws and reports what differs.
 * DrawKeepsDcState sets up the clip and viewport first, then captures, draws and captures again,
 * so its own set-up is in both snapshots and never counts as a change. The two snapshots are then
 * compared field by field, and the differences are gathered into one failure message.
 */
#include "tests/support/DcState.h"

#include <sstream>

#include "controls/LcdControl.h"
#include "output/LcdCanvas.h"

namespace {

// GetClipRgn fills a region that must already exist, hence the empty one made first. It returns 1
// only when the DC has a clip region; otherwise the bytes stay empty.
std::vector<BYTE> ClipRegionBytes(HDC dc) {
  std::vector<BYTE> bytes;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, region) == 1) {
    // Called without a buffer, GetRegionData returns the size needed; the second call fills it.
    bytes.resize(GetRegionData(region, 0, nullptr));
    GetRegionData(region, static_cast<DWORD>(bytes.size()),
                  reinterpret_cast<RGNDATA*>(bytes.data()));
  }
  DeleteObject(region);
  return bytes;
}

std::ostream& operator<<(std::ostream& out, const POINT& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

// This and the operator<< above must stand before Compare: POINT is a global type, so
// argument-dependent lookup would not find them in this namespace.
bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

template <typename T>
void Compare(std::ostringstream& out, const char* name, const T& before, const T& after) {
  if (!(before == after)) out << "\n  " << name << ": " << before << " -> " << after;
}

}  // namespace

DcState DcState::Capture(HDC dc) {
  DcState state;
  // Objects are compared by handle, so an equal font under another handle counts as a change.
  state.font = GetCurrentObject(dc, OBJ_FONT);
  state.pen = GetCurrentObject(dc, OBJ_PEN);
  state.brush = GetCurrentObject(dc, OBJ_BRUSH);
  state.bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  state.backgroundMode = GetBkMode(dc);
  state.mapMode = GetMapMode(dc);
  state.textColour = GetTextColor(dc);
  state.backgroundColour = GetBkColor(dc);
  GetViewportOrgEx(dc, &state.viewportOrigin);
  GetWindowOrgEx(dc, &state.windowOrigin);
  state.clipRegion = ClipRegionBytes(dc);
  return state;
}

::testing::AssertionResult SameDcState(const DcState& before, const DcState& after) {
  std::ostringstream changes;
  Compare(changes, "font", before.font, after.font);
  Compare(changes, "pen", before.pen, after.pen);
  Compare(changes, "brush", before.brush, after.brush);
  Compare(changes, "bitmap", before.bitmap, after.bitmap);
  Compare(changes, "background mode", before.backgroundMode, after.backgroundMode);
  Compare(changes, "map mode", before.mapMode, after.mapMode);
  Compare(changes, "text colour", before.textColour, after.textColour);
  Compare(changes, "background colour", before.backgroundColour, after.backgroundColour);
  Compare(changes, "viewport origin", before.viewportOrigin, after.viewportOrigin);
  Compare(changes, "window origin", before.windowOrigin, after.windowOrigin);
  // Raw bytes would be unreadable in a message, so two different regions show as "set -> set".
  if (before.clipRegion != after.clipRegion) {
    changes << "\n  clip region: " << (before.clipRegion.empty() ? "none" : "set") << " -> "
            << (after.clipRegion.empty() ? "none" : "set") << " (or another region)";
  }
  if (changes.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "OnDraw changed the device context:" << changes.str();
}

::testing::AssertionResult DrawKeepsDcState(LcdControl& control, LcdCanvas& canvas) {
  const HDC dc = canvas.GetHdc();
  const POINT origin = control.GetOrigin();
  // Clip regions are in device units, so the rectangle uses the control's origin and is not
  // affected by the viewport move below.
  HRGN clip = CreateRectRgn(origin.x, origin.y, origin.x + control.GetWidth(),
                            origin.y + control.GetHeight());
  SelectClipRgn(dc, clip);
  // SelectClipRgn works on a copy, so the region can be deleted at once.
  DeleteObject(clip);
  POINT previousViewport;
  SetViewportOrgEx(dc, origin.x, origin.y, &previousViewport);
  OffsetViewportOrgEx(dc, control.GetContentOffset().x, control.GetContentOffset().y, nullptr);
  const DcState before = DcState::Capture(dc);
  control.OnDraw(canvas);
  const DcState after = DcState::Capture(dc);
  SelectClipRgn(dc, nullptr);
  // Sets the saved origin outright, which undoes the content offset as well.
  SetViewportOrgEx(dc, previousViewport.x, previousViewport.y, nullptr);
  return SameDcState(before, after);
}
