// Pages built through the facade with every kind of control it makes, against their references.
#include <gtest/gtest.h>

#include <string>

#include "facade/LcdPage.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestBitmaps.h"
#include "tests/support/TestClock.h"

namespace {

constexpr int kStreamingText = 0;
constexpr int kStaticText = 1;
constexpr int kSmall = 0, kMedium = 1, kLarge = 2;
constexpr int kLeft = 0, kCenter = 1, kRight = 2;

// A 12 x 12 arrow pointing up, opaque where it is drawn.
bool Arrow(int x, int y) {
  return (y < 6 && x >= 5 - y && x <= 6 + y) || (y >= 6 && x >= 4 && x < 8);
}

class PageReferenceFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { page.Initialize(); }
  void Place(LcdControlHandle handle, int x, int y) {
    ASSERT_EQ(S_OK, page.SetOrigin(handle, x, y));
  }
  const DeviceBitmap& Drawn() {
    page.Draw();
    return *page.GetDeviceBitmap();
  }

  TestClock clock{20000};
  LcdPage page{nullptr, 160, 43};
};

// Text of each size and alignment, as the facade makes them.
TEST_F(PageReferenceFramesTest, TextsOfEachSizeAndAlignment) {
  const struct {
    int size, alignment, x, y;
    const wchar_t* text;
  } texts[] = {{kSmall, kLeft, 0, 0, L"Small left"},
               {kSmall, kRight, 80, 0, L"Small right"},
               {kMedium, kCenter, 0, 12, L"Medium centred"},
               {kLarge, kLeft, 0, 26, L"Large 12500"}};
  for (const auto& t : texts) {
    const LcdControlHandle handle = page.AddTextControl(kStaticText, t.size, t.alignment, 80);
    Place(handle, t.x, t.y);
    page.SetText(handle, t.text);
  }
  EXPECT_TRUE(MatchesReferenceFrame(Drawn(), "tests/facade/frames/page-texts"));
}

// A text, a streaming text, a progress bar of each style, an icon, a bitmap, and a hidden text
// that does not show.
TEST_F(PageReferenceFramesTest, EveryKindOfControl) {
  HICON icon = MakeTestIcon(12, 12, Arrow, Arrow);
  HBITMAP bitmap = MakeTestBitmap(20, 12, [](int x, int y) { return (x + y) % 4 == 0; });
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(bitmap, nullptr);

  const LcdControlHandle title = page.AddTextControl(kStaticText, kSmall, kLeft, 60);
  page.SetText(title, L"Reservoir:");
  const LcdControlHandle stream = page.AddTextControl(kStreamingText, kSmall, kLeft, 96);
  Place(stream, 62, 0);
  page.SetText(stream, L"Vitesse 250 kt, altitude 12500 ft, cap 270");
  const LcdControlHandle hidden = page.AddTextControl(kStaticText, kSmall, kLeft, 80);
  Place(hidden, 0, 30);
  page.SetText(hidden, L"Hidden");
  page.SetVisible(hidden, FALSE);
  int y = 14;
  for (const int style : {0, 1, 2}) {
    const LcdControlHandle bar = page.AddProgressBar(style);
    Place(bar, 0, y);
    page.SetProgressSize(bar, 100, 5);
    page.SetProgressPos(bar, 30.0f + 25.0f * style);
    y += 8;
  }
  Place(page.AddIconControl(icon, 12, 12), 110, 16);
  const LcdControlHandle picture = page.AddBitmapControl();
  page.SetBitmap(picture, bitmap);
  Place(picture, 130, 16);
  EXPECT_TRUE(MatchesReferenceFrame(Drawn(), "tests/facade/frames/page-every-control"));

  DestroyIcon(icon);
  DeleteObject(bitmap);
}

}  // namespace
