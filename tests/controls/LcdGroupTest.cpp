/*
 * Checks how a group passes updates, resets, visibility and drawing on to its children. Children
 * run in the order they were added, and each is drawn in its own coordinates, moved to its origin
 * plus content offset and clipped to its rectangle. BlockControl makes this visible by filling its
 * whole rectangle and logging its calls, so tests can compare pixel counts and call order. Some
 * tests call the group directly, others let TestCanvas draw a single control.
 */
#include "controls/LcdGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/LcdCanvas.h"
#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestCanvas.h"

namespace {

// Fills its own rectangle (0, 0)-(width, height), lit or dark, and logs what the group asks.
class BlockControl : public LcdControl {
 public:
  explicit BlockControl(std::vector<std::string>* log = nullptr, const char* name = "",
                        bool lit = true)
      : log_(log), name_(name), lit_(lit) {}
  void OnDraw(LcdCanvas& canvas) override {
    Log("draw");
    // Starts at (0, 0) because the caller has already moved the viewport to the control. FillRect
    // leaves out the right and bottom edges, so an uncut block lights exactly width times height
    // pixels.
    const RECT own = {0, 0, GetWidth(), GetHeight()};
    // Stock brushes belong to the system and need no DeleteObject.
    const HGDIOBJ brush = GetStockObject(lit_ ? WHITE_BRUSH : BLACK_BRUSH);
    FillRect(canvas.GetHdc(), &own, static_cast<HBRUSH>(brush));
  }
  void OnUpdate(DWORD tick) override { Log("update " + std::to_string(tick)); }
  void ResetUpdate() override { Log("reset"); }

 private:
  void Log(const std::string& what) {
    // Without a log the block only draws, which suits the tests that look at pixels alone.
    if (log_) log_->push_back(name_ + " " + what);
  }
  std::vector<std::string>* log_;
  std::string name_;
  bool lit_;
};

void Place(LcdControl& control, int x, int y, int cx, int cy) {
  control.SetOrigin(x, y);
  control.SetSize(cx, cy);
}

TEST(LcdGroup, EmptyGroupDoesNothingButKeepItsFlag) {
  TestCanvas target;
  LcdGroup group;
  group.OnUpdate(5);
  group.ResetUpdate();
  group.OnDraw(target.Canvas());
  // With no children to pass the flag to, the group still has to store it for itself.
  group.SetVisible(0);
  EXPECT_EQ(group.IsVisible(), 0);
  EXPECT_EQ(CountLitPixels(target.Frame()), 0);
}

TEST(LcdGroup, HiddenChildIsUpdatedAndResetButNotDrawn) {
  std::vector<std::string> log;
  BlockControl shown(&log, "a"), hidden(&log, "b");
  Place(shown, 0, 0, 4, 4);
  Place(hidden, 10, 0, 4, 4);
  hidden.SetVisible(0);
  LcdGroup group;
  group.AddControl(&shown);
  group.AddControl(&hidden);
  group.OnUpdate(42);
  group.ResetUpdate();
  TestCanvas target;
  group.OnDraw(target.Canvas());
  // Each call goes through all children before the next call begins. The hidden b gets its update
  // and reset, and only its draw is left out.
  EXPECT_EQ(log, (std::vector<std::string>{"a update 42", "b update 42", "a reset", "b reset",
                                           "a draw"}));
  EXPECT_EQ(CountLitPixels(target.Frame(), RECT{10, 0, 14, 4}), 0);
}

TEST(LcdGroup, VisibilityReachesEveryChildAndNestedGroups) {
  BlockControl first, second, nestedChild;
  LcdGroup nested;
  nested.AddControl(&nestedChild);
  LcdGroup group;
  group.AddControl(&first);
  group.AddControl(&second);
  group.AddControl(&nested);
  // Hidden on its own first, to show that the group overwrites a child's flag and does not
  // remember it: showing the group again also shows this child.
  second.SetVisible(0);
  group.SetVisible(0);
  EXPECT_EQ(first.IsVisible(), 0);
  EXPECT_EQ(nestedChild.IsVisible(), 0);
  group.SetVisible(1);
  EXPECT_EQ(first.IsVisible(), 1);
  EXPECT_EQ(second.IsVisible(), 1);
  EXPECT_EQ(nested.IsVisible(), 1);
  EXPECT_EQ(nestedChild.IsVisible(), 1);
  EXPECT_EQ(group.IsVisible(), 1);
}

TEST(LcdGroup, LaterChildPaintsOverEarlierOne) {
  BlockControl lit, dark(nullptr, "", false);
  Place(lit, 0, 0, 10, 10);
  // Covers columns 5 to 14, so it blacks out the right half of the lit block's 100 pixels and 50
  // stay lit.
  Place(dark, 5, 0, 10, 10);
  LcdGroup group;
  group.AddControl(&lit);
  group.AddControl(&dark);
  TestCanvas target;
  group.OnDraw(target.Canvas());
  const DeviceBitmap& frame = target.Frame();
  EXPECT_EQ(CountLitPixels(frame, RECT{0, 0, 5, 10}), 50);
  EXPECT_EQ(CountLitPixels(frame), 50) << FrameText(frame);
}

TEST(LcdGroup, ChildOfNoSizeDrawsNothing) {
  BlockControl empty;
  // Only the origin is set; the size stays 0 by 0, the control's default.
  empty.SetOrigin(3, 3);
  TestCanvas target;
  target.Draw(empty);
  EXPECT_EQ(CountLitPixels(target.Frame()), 0);
}

TEST(LcdGroup, ClipsToTheChildRectangleWithTheContentOffsetApplied) {
  BlockControl child;
  Place(child, 20, 10, 30, 8);
  // Shifts the drawing to columns 15 to 44 while the clip stays at 20 to 49. The overlap is
  // columns 20 to 44, so 25 of 30 columns are lit.
  child.SetContentOffset(-5, 0);
  TestCanvas target;
  target.Draw(child);
  const DeviceBitmap& frame = target.Frame();
  EXPECT_EQ(LitBounds(frame).left, 20) << FrameText(frame);
  EXPECT_EQ(LitBounds(frame).top, 10);
  EXPECT_EQ(LitBounds(frame).right, 45);
  EXPECT_EQ(LitBounds(frame).bottom, 18);
  EXPECT_EQ(CountLitPixels(frame), 25 * 8);
}

TEST(LcdGroup, PositiveOffsetLeavesAStripUntouched) {
  BlockControl child;
  Place(child, 0, 0, 10, 10);
  // The block is drawn on rows 4 to 13 and clipped to rows 0 to 9, which leaves six rows of ten
  // pixels.
  child.SetContentOffset(0, 4);
  TestCanvas target;
  target.Draw(child);
  EXPECT_EQ(CountLitPixels(target.Frame(), RECT{0, 0, 10, 4}), 0);
  EXPECT_EQ(CountLitPixels(target.Frame(), RECT{0, 4, 10, 10}), 60);
}

TEST(LcdGroup, ControlAddedTwiceRunsTwiceAndIsRemovedOnceAtATime) {
  std::vector<std::string> log;
  BlockControl child(&log, "c");
  Place(child, 0, 0, 2, 2);
  LcdGroup group;
  EXPECT_EQ(group.AddControl(&child), 1);
  EXPECT_EQ(group.AddControl(&child), 1);
  group.OnUpdate(7);
  TestCanvas target;
  group.OnDraw(target.Canvas());
  EXPECT_EQ(log, (std::vector<std::string>{"c update 7", "c update 7", "c draw", "c draw"}));
  log.clear();
  // Takes out one of the two entries, so the child still gets one update below.
  EXPECT_EQ(group.RemoveControl(&child), 0);
  group.OnUpdate(8);
  EXPECT_EQ(log, (std::vector<std::string>{"c update 8"}));
  EXPECT_EQ(group.RemoveControl(&child), 0);
  // Nothing is left to remove, yet the result is 0 as before: the return value does not tell
  // whether a control was found.
  EXPECT_EQ(group.RemoveControl(&child), 0);
  group.OnUpdate(9);
  // The one entry is from update 8; update 9 reached nobody.
  EXPECT_EQ(log.size(), 1u);
}

TEST(LcdGroup, LeavesNoClipRegionAndTheOldViewport) {
  BlockControl child;
  Place(child, 20, 10, 30, 8);
  child.SetContentOffset(-5, 3);
  LcdGroup group;
  group.AddControl(&child);
  TestCanvas target;
  const HDC dc = target.Dc();
  // An origin other than (0, 0) shows that the group puts back the caller's viewport and does not
  // simply reset it.
  SetViewportOrgEx(dc, 3, 4, nullptr);
  const DcState before = DcState::Capture(dc);
  group.OnDraw(target.Canvas());
  EXPECT_TRUE(SameDcState(before, DcState::Capture(dc)));
  // A clip region set before the drawing is gone after it.
  HRGN region = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(dc, region);
  // The region can go at once, since SelectClipRgn selected a copy of it.
  DeleteObject(region);
  group.OnDraw(target.Canvas());
  EXPECT_TRUE(DcState::Capture(dc).clipRegion.empty());
  SetViewportOrgEx(dc, 0, 0, nullptr);
}

// Drawn inside another group, a group restores everything but the enclosing clip region,
// which its children's regions replaced.
TEST(LcdGroup, AsAChildRestoresAllButTheEnclosingClip) {
  BlockControl inner;
  Place(inner, 2, 2, 5, 5);
  LcdGroup nested;
  nested.AddControl(&inner);
  TestCanvas target;
  const HDC dc = target.Dc();
  HRGN region = CreateRectRgn(0, 0, 20, 20);
  SelectClipRgn(dc, region);
  DeleteObject(region);
  SetViewportOrgEx(dc, 7, 1, nullptr);
  DcState expected = DcState::Capture(dc);
  // The rest of the snapshot, including the viewport at (7, 1), must match; only the clip region
  // is expected to be lost.
  expected.clipRegion.clear();
  nested.OnDraw(target.Canvas());
  EXPECT_TRUE(SameDcState(expected, DcState::Capture(dc)));
  SetViewportOrgEx(dc, 0, 0, nullptr);
}

TEST(LcdGroup, NestedChildrenUseCanvasCoordinatesAndTheirOwnClipOnly) {
  BlockControl inner, after;
  // Lies wholly outside the nested group's rectangle set below. If that group's clip applied,
  // nothing of this block would show; if its origin and offset were added, it would move to (113,
  // 23).
  Place(inner, 100, 20, 5, 5);
  Place(after, 0, 30, 4, 4);
  LcdGroup nested;
  nested.AddControl(&inner);
  // The nested group's own geometry neither moves nor clips its children.
  Place(nested, 10, 0, 10, 10);
  nested.SetContentOffset(3, 3);
  LcdGroup outer;
  outer.AddControl(&nested);
  // Drawn after the nested group, so it also shows that the group leaves no viewport or clip
  // behind that would affect the next sibling.
  outer.AddControl(&after);
  TestCanvas target;
  outer.OnDraw(target.Canvas());
  const DeviceBitmap& frame = target.Frame();
  EXPECT_EQ(CountLitPixels(frame, RECT{100, 20, 105, 25}), 25) << FrameText(frame);
  EXPECT_EQ(CountLitPixels(frame, RECT{0, 30, 4, 34}), 16);
  EXPECT_EQ(CountLitPixels(frame), 41);
}

TEST(LcdGroup, HiddenNestedGroupIsSkipped) {
  BlockControl inner;
  Place(inner, 0, 0, 5, 5);
  LcdGroup nested;
  nested.AddControl(&inner);
  Place(nested, 0, 0, 5, 5);
  nested.SetVisible(0);
  // Has to follow the line above, because hiding the group also hid this child. With the child
  // visible again, only the group's own flag can keep it from being drawn.
  inner.SetVisible(1);
  TestCanvas target;
  target.Draw(nested);
  EXPECT_EQ(CountLitPixels(target.Frame()), 0);
}

// Overlap, content offsets, a hidden child and a nested group in one picture.
TEST(LcdGroup, SceneMatchesItsReferenceFrame) {
  BlockControl base, cut(nullptr, "", false), shifted, hidden, nestedChild;
  Place(base, 4, 4, 40, 20);
  // A dark block inside the lit one, added after it, so it cuts a hole of 20 by 10 pixels.
  Place(cut, 14, 9, 20, 10);
  Place(shifted, 60, 4, 30, 8);
  // Drawn from (55, 6) and clipped to the rectangle at (60, 4), which leaves columns 60 to 84 and
  // rows 6 to 11.
  shifted.SetContentOffset(-5, 2);
  Place(hidden, 100, 4, 10, 10);
  hidden.SetVisible(0);
  Place(nestedChild, 120, 30, 30, 9);
  LcdGroup nested;
  nested.AddControl(&nestedChild);
  LcdGroup group;
  for (LcdControl* child : {static_cast<LcdControl*>(&base), static_cast<LcdControl*>(&cut),
                            static_cast<LcdControl*>(&shifted), static_cast<LcdControl*>(&hidden),
                            static_cast<LcdControl*>(&nested)}) {
    // The order added is the order painted, so the dark block must come after the base.
    group.AddControl(child);
  }
  TestCanvas target;
  group.OnDraw(target.Canvas());
  EXPECT_TRUE(MatchesReferenceFrame(target.Frame(), "tests/controls/frames/group-scene"));
}

}  // namespace
