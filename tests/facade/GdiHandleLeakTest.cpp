// Every kind of control drawn, and initialised again, many times with the GDI handle table all
// but full: a handle lost at each draw or each Initialize soon leaves none, and what comes after
// that fails or draws wrong.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/LcdAnimatedBitmap.h"
#include "facade/LcdApplet.h"
#include "facade/LcdPage.h"
#include "tests/facade/ScarceGdiHandles.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/TestBitmaps.h"
#include "tests/support/TestClock.h"
#include "text/LcdScrollingText.h"

namespace {

// Far fewer than the draws: one handle lost a draw, or even one every few draws, uses them up.
constexpr int kSpareHandles = 50;
constexpr int kDraws = 600;
constexpr DWORD kStart = 10000;
constexpr DWORD kPassMs = 40;

bool Checkered(int x, int y) { return (x / 2 + y / 2) % 2 == 0; }
bool Round(int x, int y) { return (x - 7) * (x - 7) + (y - 7) * (y - 7) < 49; }

// What the kinds draw with, made once for the whole program.
struct Pictures {
  HBITMAP bitmap = MakeTestBitmap(30, 20, Checkered);
  HBITMAP strip = MakeTestBitmap(64, 16, [](int x, int y) { return y == x / 16 * 4; });
  HICON icon = MakeTestIcon(16, 16, Round, Checkered);
};

const Pictures& SharedPictures() {
  static const Pictures pictures;
  return pictures;
}

struct Kind {
  const char* name;
  // Adds one control of the kind to the page.
  std::function<void(LcdPage&)> build;
};

LcdControl& Adopted(LcdPage& page, LcdControl* control) {
  page.AddControl(control);  // the page deletes what it holds
  return *control;
}

const Kind kKinds[] = {
    {"static text", [](LcdPage& p) { p.SetText(p.AddTextControl(1, 0, 0, 120), L"Vitesse: 360"); }},
    {"wrapped bold text",
     [](LcdPage& p) { p.SetText(p.AddTextControl(1, 2, 1, 150, 2), L"Altitude 1200 m"); }},
    {"streaming text",
     [](LcdPage& p) {
       p.SetText(p.AddTextControl(0, 1, 0, 80), L"a text far too long for its eighty pixels");
     }},
    {"scrolling text",
     [](LcdPage& p) {
       auto* text = new LcdScrollingText;
       text->Initialize();
       text->SetFontFaceName(L"Microsoft Sans Serif");
       text->SetFontPointSize(8);
       text->SetSize(60, 13);
       text->SetStartDelay(100);
       text->SetEndDelay(100);
       text->SetText(L"scrolling past the end of its box");
       Adopted(p, text).SetOrigin(10, 20);
     }},
    {"bitmap",
     [](LcdPage& p) {
       const LcdControlHandle bitmap = p.AddBitmapControl();
       p.SetBitmap(bitmap, SharedPictures().bitmap);
       p.SetOrigin(bitmap, 40, 10);
     }},
    {"animated bitmap",
     [](LcdPage& p) {
       auto* animation = new LcdAnimatedBitmap;
       animation->Initialize();
       animation->SetBitmap(SharedPictures().strip);
       animation->SetFrameWidth(16);
       animation->SetFrameInterval(100);
       animation->SetSize(16, 16);
       Adopted(p, animation).SetOrigin(70, 5);
     }},
    {"icon",
     [](LcdPage& p) { p.SetOrigin(p.AddIconControl(SharedPictures().icon, 16, 16), 100, 20); }},
    {"heading tape",
     [](LcdPage& p) {
       const LcdControlHandle tape = p.AddHeadingTape(160, 20);
       p.SetOrigin(tape, 0, 10);
       p.SetHeading(tape, 350.0f);
     }},
    {"progress bars",
     [](LcdPage& p) {
       for (int style = 0; style < 3; ++style) {
         const LcdControlHandle bar = p.AddProgressBar(style);
         p.SetProgressSize(bar, 150, 7);
         p.SetOrigin(bar, 5, 4 + 12 * style);
         p.SetProgressPos(bar, 30.0f + 20 * style);
       }
     }},
};

// A page whose controls can be reached one by one, as the page holds them.
class OpenPage : public LcdPage {
 public:
  using LcdPage::LcdPage;
  const std::vector<LcdControl*>& Controls() const { return controls_; }
};

// A page holding one control of the kind, made at kStart; when scarce, the GDI handle table is
// all but full from then on, while it lives.
struct KindOnPage {
  KindOnPage(const Kind& kind, TestClock& clock, bool scarce) {
    clock.Set(kStart);
    page.Initialize();
    kind.build(page);
    if (!scarce) return;
    handles = std::make_unique<ScarceGdiHandles>(kSpareHandles);
    EXPECT_TRUE(handles->Filled())
        << "the GDI handle table took " << handles->Held() << " handles and no limit was reached";
  }

  LcdApplet owner;
  OpenPage page{&owner, kLcdWidth, kLcdHeight};
  std::unique_ptr<ScarceGdiHandles> handles;
};

// The frames of kDraws passes of a page holding one control of the kind, 40 ms apart.
std::vector<DeviceBitmap> DrawPasses(const Kind& kind, TestClock& clock, bool scarce) {
  KindOnPage on(kind, clock, scarce);
  std::vector<DeviceBitmap> frames;
  frames.reserve(kDraws);
  for (int pass = 0; pass < kDraws; ++pass) {
    clock.Advance(kPassMs);
    on.page.Update(clock.Now());
    on.page.Draw();
    frames.push_back(*on.page.GetDeviceBitmap());
  }
  return frames;
}

bool SameFrame(const DeviceBitmap& a, const DeviceBitmap& b) {
  for (size_t i = 0; i < sizeof a.pixels; ++i)
    if ((a.pixels[i] > 128) != (b.pixels[i] > 128)) return false;
  return true;
}

// Each pass with the table all but full draws what the same pass drew with the table free.
TEST(GdiHandleLeakTest, EveryKindDrawsRightWhenHandlesAreScarce) {
  TestClock clock;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::vector<DeviceBitmap> expected = DrawPasses(kind, clock, false);
    ASSERT_GT(CountLitPixels(expected.back()), 0) << "the kind draws something";
    const std::vector<DeviceBitmap> drawn = DrawPasses(kind, clock, true);
    for (int pass = 0; pass < kDraws; ++pass) {
      if (SameFrame(expected[pass], drawn[pass])) continue;
      ADD_FAILURE() << "pass " << pass + 1 << " of " << kDraws << " drew differently with "
                    << kSpareHandles << " GDI handles free: a handle lost at every draw?\n"
                    << "expected:\n"
                    << FrameText(expected[pass]) << "drawn:\n"
                    << FrameText(drawn[pass]);
      break;
    }
  }
}

// The frame of a page holding one control of the kind after the page and its controls were
// initialised again times times (as a reconnecting device output initialises its screens), each
// Initialize succeeding.
DeviceBitmap DrawAfterInitializing(const Kind& kind, TestClock& clock, int times, bool scarce) {
  KindOnPage on(kind, clock, scarce);
  OpenPage& page = on.page;
  for (int time = 1; time <= times; ++time) {
    const int status = page.Initialize();
    EXPECT_EQ(0, status) << "the page's Initialize number " << time;
    for (LcdControl* control : page.Controls()) {
      const int controlStatus = control->Initialize();
      EXPECT_EQ(0, controlStatus) << "a control's Initialize number " << time;
      if (status != 0 || controlStatus != 0) return DeviceBitmap{};
    }
  }
  clock.Advance(kPassMs);
  page.Update(clock.Now());
  EXPECT_EQ(0, page.Draw());
  const DeviceBitmap* frame = page.GetDeviceBitmap();
  return frame ? *frame : DeviceBitmap{};
}

// Initializing again replaces what the last Initialize made, fonts and pens, and never keeps
// both: many times with the table all but full, every kind still initialises and draws as it did
// after one time with the table free.
TEST(GdiHandleLeakTest, EveryKindInitializedAgainAndAgainKeepsNoOldHandle) {
  TestClock clock;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const DeviceBitmap expected = DrawAfterInitializing(kind, clock, 1, false);
    ASSERT_GT(CountLitPixels(expected), 0) << "the kind draws something";
    const DeviceBitmap drawn = DrawAfterInitializing(kind, clock, kDraws, true);
    EXPECT_TRUE(SameFrame(expected, drawn)) << "expected:\n"
                                            << FrameText(expected) << "drawn:\n"
                                            << FrameText(drawn);
  }
}

}  // namespace
