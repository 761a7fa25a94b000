/*
 * Pins down what the base control stores, what it starts with and which of its calls go through
 * virtual functions. The helper classes draw nothing, so the results come from the base class or
 * from the one override under test. Derived controls rely on these rules, above all that setting
 * the size also sets the content size.
 */
#include "controls/LcdControl.h"

#include <gtest/gtest.h>

#include "output/LcdCanvas.h"

namespace {

class PlainControl : public LcdControl {
 public:
  void OnDraw(LcdCanvas&) override {}
};

// Records what reaches the POINT and SIZE forms, to show that the other forms go through them.
class RecordingControl : public PlainControl {
 public:
  using LcdControl::SetContentSize;
  using LcdControl::SetOrigin;
  using LcdControl::SetSize;
  // An override hides the base's other overloads of the same name; the using declarations above
  // keep the coordinate forms callable on this type.
  void SetOrigin(POINT origin) override {
    ++originCalls;
    LcdControl::SetOrigin(origin);
  }
  void SetSize(const SIZE& size) override {
    ++sizeCalls;
    // The base call passes the size on to the virtual SetContentSize, so one SetSize raises both
    // sizeCalls and contentSizeCalls.
    LcdControl::SetSize(size);
  }
  void SetContentSize(const SIZE& size) override {
    ++contentSizeCalls;
    LcdControl::SetContentSize(size);
  }
  int originCalls = 0;
  int sizeCalls = 0;
  int contentSizeCalls = 0;
};

class FixedSizeControl : public PlainControl {
 public:
  // Returns its own field and ignores the size the base stores, so a width read straight from the
  // base's member would differ.
  SIZE& GetSize() override { return fixed; }
  SIZE fixed = {77, 33};
};

TEST(LcdControl, StartsEmptyVisibleTransparentAndUntyped) {
  PlainControl control;
  EXPECT_EQ(control.GetSize().cx, 0);
  EXPECT_EQ(control.GetSize().cy, 0);
  EXPECT_EQ(control.GetOrigin().x, 0);
  EXPECT_EQ(control.GetOrigin().y, 0);
  EXPECT_EQ(control.IsVisible(), 1);
  EXPECT_EQ(control.GetContentOffset().x, 0);
  EXPECT_EQ(control.GetContentOffset().y, 0);
  EXPECT_EQ(control.GetContentSize().cx, 0);
  EXPECT_EQ(control.GetContentSize().cy, 0);
  EXPECT_EQ(control.GetBackgroundMode(), TRANSPARENT);
  EXPECT_EQ(control.GetControlType(), 4);
  EXPECT_EQ(control.Initialize(), 0);
}

TEST(LcdControl, StartsNotInverted) {
  // A derived struct can read the inverted_ member directly, which shows the stored value without
  // drawing.
  struct Probe : PlainControl {
    BOOL Inverted() const { return inverted_; }
  } control;
  EXPECT_EQ(control.Inverted(), 0);
  control.SetInverted(1);
  EXPECT_EQ(control.Inverted(), 1);
}

// A content size that differs from the size has to be set after SetSize, because each SetSize
// overwrites it: 30 by 5 becomes 12 by 7 at the second call.
TEST(LcdControl, SizeResetsContentSizeButNotTheOtherWayRound) {
  PlainControl control;
  control.SetSize(10, 20);
  EXPECT_EQ(control.GetContentSize().cx, 10);
  EXPECT_EQ(control.GetContentSize().cy, 20);
  control.SetContentSize(30, 5);
  EXPECT_EQ(control.GetSize().cx, 10);
  EXPECT_EQ(control.GetSize().cy, 20);
  EXPECT_EQ(control.GetContentSize().cx, 30);
  control.SetSize(12, 7);
  EXPECT_EQ(control.GetContentSize().cx, 12);
  EXPECT_EQ(control.GetContentSize().cy, 7);
}

TEST(LcdControl, CoordinateFormsForwardThroughVirtualCalls) {
  RecordingControl control;
  control.SetOrigin(3, -4);
  control.SetSize(5, 6);
  EXPECT_EQ(control.originCalls, 1);
  EXPECT_EQ(control.sizeCalls, 1);
  EXPECT_EQ(control.contentSizeCalls, 1);
  EXPECT_EQ(control.GetOrigin().x, 3);
  EXPECT_EQ(control.GetOrigin().y, -4);
  EXPECT_EQ(control.GetContentSize().cy, 6);
  // The (cx, cy) form of the content size stores directly.
  control.SetContentSize(1, 1);
  // Still 1, the count left by SetSize(5, 6) above.
  EXPECT_EQ(control.contentSizeCalls, 1);
}

TEST(LcdControl, WidthAndHeightFollowAnOverriddenGetSize) {
  FixedSizeControl control;
  // Stored in the base but not seen by GetWidth and GetHeight, which return 77 and 33 from the
  // override.
  control.SetSize(1, 2);
  EXPECT_EQ(control.GetWidth(), 77);
  EXPECT_EQ(control.GetHeight(), 33);
}

TEST(LcdControl, StoresValuesUnchecked) {
  PlainControl control;
  // The value comes back as 5 and is not reduced to 1, so callers should test visibility for
  // non-zero and not compare it with TRUE.
  control.SetVisible(5);
  EXPECT_EQ(control.IsVisible(), 5);
  // Negative sizes are neither clamped nor refused; code that uses the width or height must cope
  // with them.
  control.SetSize(-3, -9);
  EXPECT_EQ(control.GetWidth(), -3);
  EXPECT_EQ(control.GetHeight(), -9);
  control.SetContentOffset(POINT{-5, 7});
  EXPECT_EQ(control.GetContentOffset().x, -5);
  EXPECT_EQ(control.GetContentOffset().y, 7);
  control.SetBackgroundMode(OPAQUE);
  EXPECT_EQ(control.GetBackgroundMode(), OPAQUE);
  control.SetControlType(1);
  EXPECT_EQ(control.GetControlType(), 1);
}

// The base versions of these hooks leave origin, size and visibility alone, and Shutdown does not
// hide the control.
TEST(LcdControl, UpdateHooksChangeNothing) {
  PlainControl control;
  control.SetOrigin(1, 2);
  control.SetSize(3, 4);
  control.ResetUpdate();
  control.OnUpdate(123456);
  control.Shutdown();
  EXPECT_EQ(control.GetOrigin().x, 1);
  EXPECT_EQ(control.GetSize().cy, 4);
  EXPECT_EQ(control.IsVisible(), 1);
}

}  // namespace
