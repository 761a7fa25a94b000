/*
 * Checks the snapshot helper that other control tests use to prove a drawing leaves the device
 * context as it was. Controls that each leave one setting changed must be reported, and one that
 * restores its changes must pass. The last test compares captured snapshots directly. Each test
 * runs between BeginDraw and EndDraw on the fixture's canvas.
 */
#include "tests/support/DcState.h"

#include <gtest/gtest.h>

#include "controls/LcdControl.h"
#include "output/LcdCanvas.h"

namespace {

// Each leaves one piece of the device context changed, which the snapshot must notice.
class CarelessControl : public LcdControl {
 public:
  explicit CarelessControl(int fault) : fault_(fault) {}
  void OnDraw(LcdCanvas& canvas) override {
    const HDC dc = canvas.GetHdc();
    // One case to a line reads as a table.
    // clang-format off
    switch (fault_) {
      case 0: SelectObject(dc, GetStockObject(GRAY_BRUSH)); break;
      case 1: SelectObject(dc, GetStockObject(WHITE_PEN)); break;
      case 2: SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT)); break;
      // Flips whichever mode is current, so this is a change from either starting value.
      case 3: SetBkMode(dc, GetBkMode(dc) == OPAQUE ? TRANSPARENT : OPAQUE); break;
      case 4: SetMapMode(dc, MM_LOMETRIC); break;
      case 5: SetTextColor(dc, 0x123456); break;
      // Shows up only if a clip region is selected when OnDraw is entered.
      case 6: SelectClipRgn(dc, nullptr); break;
      case 7: OffsetViewportOrgEx(dc, 1, 0, nullptr); break;
      case 8: SetBkColor(dc, 0xFFFFFF); break;
    }
    // clang-format on
  }

 private:
  int fault_;
};

class TidyControl : public LcdControl {
 public:
  void OnDraw(LcdCanvas& canvas) override {
    const HDC dc = canvas.GetHdc();
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    const int previousMode = SetBkMode(dc, OPAQUE);
    Rectangle(dc, 0, 0, 4, 4);
    SetBkMode(dc, previousMode);
    // SelectObject and SetBkMode returned the old values, which go back here.
    SelectObject(dc, previous);
  }
};

class DcStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(canvas_.Initialize(kLcdWidth, kLcdHeight), S_OK);
    canvas_.BeginDraw();
  }
  void TearDown() override { canvas_.EndDraw(); }
  LcdCanvas canvas_;
};

TEST_F(DcStateTest, NoticesEveryKindOfChange) {
  // The bound must match the last case in CarelessControl: a number without a case changes nothing
  // and would fail the expectation.
  for (int fault = 0; fault <= 8; ++fault) {
    CarelessControl control(fault);
    control.SetOrigin(10, 5);
    control.SetSize(20, 10);
    EXPECT_FALSE(DrawKeepsDcState(control, canvas_)) << "fault " << fault;
  }
}

TEST_F(DcStateTest, AcceptsADrawingThatRestoresWhatItChanged) {
  TidyControl control;
  control.SetOrigin(10, 5);
  control.SetSize(20, 10);
  EXPECT_TRUE(DrawKeepsDcState(control, canvas_));
}

TEST_F(DcStateTest, TellsClipRegionsApart) {
  const HDC dc = canvas_.GetHdc();
  const DcState unclipped = DcState::Capture(dc);
  EXPECT_TRUE(unclipped.clipRegion.empty());
  HRGN region = CreateRectRgn(1, 1, 5, 5);
  SelectClipRgn(dc, region);
  const DcState small = DcState::Capture(dc);
  SetRectRgn(region, 1, 1, 6, 5);
  // The context holds a copy of the region, so the altered region must be selected again; only its
  // right edge moved, from 5 to 6.
  SelectClipRgn(dc, region);
  const DcState wider = DcState::Capture(dc);
  DeleteObject(region);
  SelectClipRgn(dc, nullptr);
  EXPECT_FALSE(SameDcState(unclipped, small));
  EXPECT_FALSE(SameDcState(small, wider));
  EXPECT_TRUE(SameDcState(unclipped, DcState::Capture(dc)));
}

}  // namespace
