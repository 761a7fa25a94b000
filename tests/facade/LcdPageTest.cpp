// The facade page: the controls it makes with the facade's defaults, and edits by handle.
#include "facade/LcdPage.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "controls/LcdBitmapControl.h"
#include "controls/LcdProgressBar.h"
#include "facade/LcdApplet.h"
#include "tests/support/TestBitmaps.h"
#include "tests/support/TestCanvas.h"
#include "tests/support/TestClock.h"
#include "text/LcdHeadingTape.h"
#include "text/LcdStreamingText.h"
#include "text/LcdTextControl.h"

namespace {

// Checks the facade page from outside: a test adds controls through the page, gets back handles,
// and changes the controls by passing those handles to the page's Set calls. To see the result it
// resolves a handle with FindControl and reads the control itself, cast to its concrete type.
// Every test starts with a new, initialized page of 160 by 43; some build further pages on the
// same owner, to compare settings or to show that a handle counts only on its own page. Set calls
// answer S_OK or E_FAIL, and both answers are tested.
class LcdPageTest : public ::testing::Test {
 protected:
  void SetUp() override { page.Initialize(); }

  // The cast is unchecked, so Control must be the control's real type or a base of it, and the
  // handle must belong to the fixture's page: a handle from another page resolves to null here.
  template <typename Control>
  Control& ControlOf(LcdControlHandle handle) {
    LcdControl* control = page.FindControl(handle);
    EXPECT_NE(nullptr, control);
    return *static_cast<Control*>(control);
  }

  // Declared before page because page is given its address: members are built in this order and
  // destroyed in reverse, so the owner outlives the page.
  LcdApplet owner;
  LcdPage page{&owner, 160, 43};
};

// Reads back the description the font was created from. The struct starts zeroed, so a failed
// GetObjectW shows up as an empty face name and zero height.
LOGFONTW FontOf(LcdTextControl& text) {
  LOGFONTW font{};
  GetObjectW(text.GetFont(), sizeof font, &font);
  return font;
}

TEST_F(LcdPageTest, SmallStaticTextHasTheFacadeDefaults) {
  auto& text = ControlOf<LcdTextControl>(page.AddTextControl(1, 0, 0, 80));
  EXPECT_EQ(80, text.GetWidth());
  EXPECT_EQ(12, text.GetHeight());
  EXPECT_EQ(0, text.GetOrigin().x);
  EXPECT_EQ(0, text.GetOrigin().y);
  // A new text holds one blank, not an empty string.
  EXPECT_STREQ(L" ", text.GetText());
  EXPECT_EQ(0, text.GetContentOffset().x);
  EXPECT_EQ(-3, text.GetContentOffset().y);
  EXPECT_EQ(kLcdStaticText, text.GetControlType());
  EXPECT_EQ(OPAQUE, text.GetBackgroundMode());
  const LOGFONTW font = FontOf(text);
  EXPECT_STREQ(L"Microsoft Sans Serif", font.lfFaceName);
  // A negative lfHeight asks for a character height of 9 pixels; a positive one would mean the
  // whole cell, internal leading included.
  EXPECT_EQ(-9, font.lfHeight);
}

// For static text the height is the line height times the lines: 3 x 13 = 39 at size 1, 2 x 20 =
// 40 at size 2. An unknown size such as 9 takes size 1's font and offset but stays one line high,
// 13 even with three lines. Streaming text ignores the line count: size 0 with three lines is
// still 12 high.
TEST_F(LcdPageTest, SizeAndLinesChooseTheGeometry) {
  const struct {
    int kind, size, lines;
    // The zeros for lfHeight and weight in the kind 0 rows are fillers; fonts are compared for
    // kind 1 only.
    int height, offset, lfHeight, weight;
  } cases[] = {
      {1, 0, 1, 12, -3, -9, FW_NORMAL}, {1, 1, 3, 39, -2, -11, FW_NORMAL},
      {1, 2, 2, 40, -4, -16, FW_BOLD},  {1, 9, 3, 13, -2, -11, FW_NORMAL},
      {0, 0, 3, 12, -3, 0, 0},          {0, 2, 1, 20, -4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " size " << c.size << " lines " << c.lines);
    // Looked up directly, not through ControlOf, so that the assertion below ends the test before
    // a null control is used.
    LcdControl* control = page.FindControl(page.AddTextControl(c.kind, c.size, 0, 100, c.lines));
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(100, control->GetWidth());
    EXPECT_EQ(c.height, control->GetHeight());
    EXPECT_EQ(c.offset, control->GetContentOffset().y);
    EXPECT_EQ(c.kind, control->GetControlType());
    // Only kind 1 is an LcdTextControl, which the cast and FontOf both need.
    if (c.kind == 1) {
      const LOGFONTW font = FontOf(*static_cast<LcdTextControl*>(control));
      EXPECT_EQ(c.lfHeight, font.lfHeight);
      if (c.weight == FW_BOLD) {
        EXPECT_EQ(FW_BOLD, font.lfWeight);
      }
    }
  }
}

// Handle 0 stands for no control; FindControl answers null for it, so a refused kind can't be
// mistaken for a made one.
TEST_F(LcdPageTest, UnknownKindMakesNothing) {
  EXPECT_EQ(0u, page.AddTextControl(2, 0, 0, 80));
  EXPECT_EQ(0u, page.AddTextControl(-1, 0, 0, 80, 2));
}

// Both controls have the same text, size and width, so the line count alone accounts for the
// difference. The wrapped text grows taller and stays within 60; the single line keeps its full
// width, past the control's edge.
TEST_F(LcdPageTest, SeveralLinesTurnWordWrapOn) {
  const wchar_t kText[] = L"one two three four five six seven";
  const LcdControlHandle wrapped = page.AddTextControl(1, 1, 0, 60, 3);
  const LcdControlHandle single = page.AddTextControl(1, 1, 0, 60, 1);
  page.SetText(wrapped, kText);
  page.SetText(single, kText);
  page.SetExpiration(LcdScreen::kNeverExpires);
  page.Draw();
  auto& w = ControlOf<LcdTextControl>(wrapped);
  auto& s = ControlOf<LcdTextControl>(single);
  EXPECT_GT(w.GetSingleLineExtent().cy, s.GetSingleLineExtent().cy);
  EXPECT_LE(w.GetSingleLineExtent().cx, 60);
  EXPECT_GT(s.GetSingleLineExtent().cx, 60);
}

TEST_F(LcdPageTest, EditsCheckTheControlType) {
  const LcdControlHandle text = page.AddTextControl(1, 0, 0, 80);
  const LcdControlHandle stream = page.AddTextControl(0, 0, 0, 80);
  const LcdControlHandle bar = page.AddProgressBar(1);
  EXPECT_EQ(S_OK, page.SetText(text, L"Mach:"));
  EXPECT_STREQ(L"Mach:", ControlOf<LcdTextControl>(text).GetText());
  // SetText accepts both text kinds, static and streaming, though they are different classes.
  EXPECT_EQ(S_OK, page.SetText(stream, L"streaming"));
  EXPECT_EQ(E_FAIL, page.SetText(bar, L"x"));
  EXPECT_EQ(E_FAIL, page.SetProgressPos(text, 5.0f));
  EXPECT_EQ(E_FAIL, page.SetProgressSize(text, 5, 5));
  // A position beyond the range is not refused but held to its end: 150 succeeds and becomes 100.
  EXPECT_EQ(S_OK, page.SetProgressPos(bar, 150.0f));
  EXPECT_EQ(100.0f, ControlOf<LcdProgressBar>(bar).GetPos());
  EXPECT_EQ(S_OK, page.SetProgressSize(bar, 50, 7));
  EXPECT_EQ(50, ControlOf<LcdProgressBar>(bar).GetWidth());
}

// The foreign handle names a live control throughout, so what fails is its membership of this
// page, not its validity.
TEST_F(LcdPageTest, HandlesOfAnotherPageAreNotFound) {
  LcdPage second(&owner, 160, 43);
  second.Initialize();
  const LcdControlHandle foreign = second.AddTextControl(1, 0, 0, 80);
  EXPECT_EQ(nullptr, page.FindControl(foreign));
  EXPECT_EQ(nullptr, page.FindControl(0));
  EXPECT_EQ(E_FAIL, page.SetText(foreign, L"x"));
  EXPECT_EQ(E_FAIL, page.SetOrigin(foreign, 1, 2));
  EXPECT_EQ(E_FAIL, page.SetVisible(foreign, FALSE));
  EXPECT_EQ(E_FAIL, page.SetProgressPos(foreign, 1.0f));
}

// Origin and visibility belong to the base class, so these calls ask only that the page holds the
// control; a progress bar serves as well as a text.
TEST_F(LcdPageTest, OriginAndVisibilityWorkOnAnyControl) {
  const LcdControlHandle bar = page.AddProgressBar(0);
  EXPECT_EQ(S_OK, page.SetOrigin(bar, 4, 30));
  EXPECT_EQ(S_OK, page.SetVisible(bar, FALSE));
  LcdControl& control = ControlOf<LcdControl>(bar);
  EXPECT_EQ(4, control.GetOrigin().x);
  EXPECT_EQ(30, control.GetOrigin().y);
  EXPECT_FALSE(control.IsVisible());
}

TEST_F(LcdPageTest, ProgressBarIsAsWideAsThePageInTheMappedStyle) {
  auto& bar = ControlOf<LcdProgressBar>(page.AddProgressBar(0));
  EXPECT_EQ(160, bar.GetWidth());
  EXPECT_EQ(5, bar.GetHeight());
  EXPECT_EQ(0, bar.GetRange().minimum);
  EXPECT_EQ(100, bar.GetRange().maximum);
  EXPECT_EQ(0.0f, bar.GetPos());
  EXPECT_EQ(kLcdProgressBar, bar.GetControlType());
}

TEST_F(LcdPageTest, BitmapNeedsABitmapControlAndTakesTheBitmapsSize) {
  HBITMAP bitmap = MakeTestBitmap(24, 10, [](int, int) { return true; });
  const LcdControlHandle control = page.AddBitmapControl();
  const LcdControlHandle text = page.AddTextControl(1, 0, 0, 80);
  LcdPage second(&owner, 160, 43);
  const LcdControlHandle foreign = second.AddBitmapControl();

  // The refused calls come before the accepted one, while the control is still zero wide, so the
  // width check below also shows that a refusal leaves the size alone.
  EXPECT_EQ(E_FAIL, page.SetBitmap(control, nullptr));
  EXPECT_EQ(E_FAIL, page.SetBitmap(foreign, bitmap)) << "not on this page";
  EXPECT_EQ(E_FAIL, page.SetBitmap(text, bitmap)) << "not a bitmap control";
  EXPECT_EQ(kLcdOtherControl, ControlOf<LcdControl>(control).GetControlType());
  EXPECT_EQ(0, ControlOf<LcdControl>(control).GetWidth());

  EXPECT_EQ(S_OK, page.SetBitmap(control, bitmap));
  EXPECT_EQ(24, ControlOf<LcdControl>(control).GetWidth());
  EXPECT_EQ(10, ControlOf<LcdControl>(control).GetHeight());
  DeleteObject(bitmap);
}

// A control of a new kind left at the default tag shares it with the bitmap control, and is
// still never taken for one.
TEST_F(LcdPageTest, UntaggedControlOfAnotherKindIsNotTakenForABitmapControl) {
  // Overrides drawing only, so its type tag stays at the base class's default.
  class Untagged : public LcdControl {
   public:
    void OnDraw(LcdCanvas&) override {}
  };
  auto* untagged = new Untagged;  // the page deletes what it holds
  page.AddControl(untagged);
  untagged->SetSize(5, 5);
  // A handle is the control's address as a number, which lets a control added without the facade's
  // own Add calls be named in Set calls.
  const auto handle = reinterpret_cast<LcdControlHandle>(untagged);
  ASSERT_EQ(kLcdOtherControl, untagged->GetControlType());
  HBITMAP bitmap = MakeTestBitmap(24, 10, [](int, int) { return true; });
  EXPECT_EQ(E_FAIL, page.SetBitmap(handle, bitmap));
  EXPECT_EQ(5, untagged->GetWidth()) << "not sized to the bitmap";
  DeleteObject(bitmap);
}

// The heading tape has a tag of its own: SetHeading takes only a tape, and no other kind's Set
// call takes a tape.
TEST_F(LcdPageTest, HeadingTapeIsAKindOfItsOwn) {
  const LcdControlHandle tape = page.AddHeadingTape(160, 20);
  const LcdControlHandle text = page.AddTextControl(1, 0, 0, 80);
  auto& made = ControlOf<LcdHeadingTape>(tape);
  EXPECT_EQ(kLcdHeadingTape, made.GetControlType());
  EXPECT_EQ(160, made.GetWidth());
  EXPECT_EQ(20, made.GetHeight());
  EXPECT_EQ(0.0f, made.GetHeading());

  // Headings wrap round the circle where progress positions are clamped: 450 - 360 = 90.
  EXPECT_EQ(S_OK, page.SetHeading(tape, 450.0f));
  EXPECT_EQ(90.0f, made.GetHeading());
  EXPECT_EQ(E_FAIL, page.SetHeading(text, 10.0f));
  EXPECT_EQ(E_FAIL, page.SetHeading(0, 10.0f));
  EXPECT_EQ(E_FAIL, page.SetText(tape, L"N"));
  EXPECT_EQ(E_FAIL, page.SetProgressPos(tape, 10.0f));
  HBITMAP bitmap = MakeTestBitmap(8, 8, [](int, int) { return true; });
  EXPECT_EQ(E_FAIL, page.SetBitmap(tape, bitmap));
  DeleteObject(bitmap);
  EXPECT_EQ(S_OK, page.SetOrigin(tape, 0, 5));
}

// The facade's style numbers: 0 the cursor, 1 the filled bar, 2 the dotted cursor, any other
// the filled bar; the named ones are those numbers. Each facade bar draws as a bar made directly
// in the mapped style.
TEST_F(LcdPageTest, ProgressBarStyleNumbersMapOntoTheStyles) {
  const struct {
    int argument;
    LcdProgressStyle style;
  } cases[] = {
      {0, LcdProgressStyle::Cursor},
      {1, LcdProgressStyle::Filled},
      {2, LcdProgressStyle::DottedCursor},
      {kLcdCursorBar, LcdProgressStyle::Cursor},
      {kLcdFilledBar, LcdProgressStyle::Filled},
      {kLcdDottedCursorBar, LcdProgressStyle::DottedCursor},
      {3, LcdProgressStyle::Filled},
      {-1, LcdProgressStyle::Filled},
      {99, LcdProgressStyle::Filled},
  };
  auto drawn = [](LcdProgressBar& bar) {
    TestCanvas target;
    target.Draw(bar);
    return std::vector<uint8_t>(std::begin(target.Frame().pixels), std::end(target.Frame().pixels));
  };
  std::vector<std::vector<uint8_t>> styles;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style argument " << c.argument);
    LcdPage fresh(&owner, 160, 43);
    fresh.Initialize();
    const LcdControlHandle handle = fresh.AddProgressBar(c.argument);
    ASSERT_EQ(S_OK, fresh.SetProgressPos(handle, 40.0f));
    LcdProgressBar expected;
    expected.Initialize();
    expected.SetSize(160, 5);
    expected.SetPos(40.0f);
    expected.SetProgressStyle(static_cast<int>(c.style));
    const auto picture = drawn(*static_cast<LcdProgressBar*>(fresh.FindControl(handle)));
    EXPECT_EQ(drawn(expected), picture);
    if (c.argument >= 0 && c.argument <= 2) styles.push_back(picture);
  }
  ASSERT_EQ(6u, styles.size());
  EXPECT_NE(styles[0], styles[1]);
  EXPECT_NE(styles[1], styles[2]);
  EXPECT_NE(styles[0], styles[2]);
}

// A streaming text made by the facade: a gap of seven blanks between repetitions, still for
// 2000 ms after a restart, then 7 pixels a second in jumps of 7.
TEST_F(LcdPageTest, StreamingTextHasTheFacadeGapSpeedStepAndStartDelay) {
  TestClock clock(20000);
  const LcdControlHandle handle = page.AddTextControl(0, 0, 0, 40);
  ASSERT_EQ(S_OK, page.SetText(handle, L"Reservoir 4200 kg, moteur gauche"));
  auto& stream = ControlOf<LcdStreamingText>(handle);
  EXPECT_EQ(kLcdStreamingText, stream.GetControlType());
  // One frame at a given time: the clock is set first, so that it agrees with the tick handed to
  // OnUpdate, and drawing follows the update.
  auto pass = [&](DWORD tick) {
    clock.Set(tick);
    stream.OnUpdate(tick);
    TestCanvas target;
    target.Draw(stream);
  };
  pass(20000);  // the rebuild
  // Pieces 1 and 3 are the gaps, each following a repetition of the text.
  ASSERT_EQ(4u, stream.GetPieceCount());
  EXPECT_STREQ(L"       ", stream.GetPiece(1).GetText());
  EXPECT_STREQ(L"       ", stream.GetPiece(3).GetText());
  pass(22000);
  EXPECT_EQ(0, stream.GetPiece(0).GetContentOffset().x) << "still for 2000 ms";
  pass(22001);  // streaming begins
  pass(22001 + 999);
  EXPECT_EQ(0, stream.GetPiece(0).GetContentOffset().x) << "6.993 pixels are not yet a jump";
  // 1001 ms at 7 pixels a second is 7.007 pixels, enough for the first jump.
  pass(22001 + 999 + 2);
  EXPECT_EQ(-7, stream.GetPiece(0).GetContentOffset().x);
  // 1991 ms since streaming began make 13.937 pixels, short of the second jump at 14; the next
  // pass, at 2002 ms, makes 14.014.
  pass(22001 + 1001 + 990);
  EXPECT_EQ(-7, stream.GetPiece(0).GetContentOffset().x);
  pass(22001 + 1001 + 1001);
  EXPECT_EQ(-14, stream.GetPiece(0).GetContentOffset().x);
}

TEST_F(LcdPageTest, IconControlIsTypeTwoAtTheGivenSize) {
  // A stock icon loaded with a null instance is shared by the system, so it must not be destroyed
  // here.
  HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
  auto& control = ControlOf<LcdControl>(page.AddIconControl(icon, 24, 20));
  EXPECT_EQ(kLcdIcon, control.GetControlType());
  EXPECT_EQ(24, control.GetWidth());
  EXPECT_EQ(20, control.GetHeight());
  EXPECT_EQ(0, control.GetOrigin().x);
  EXPECT_EQ(0, control.GetOrigin().y);
}

// Word wrap is on for every static text of more than one line, two included, in every size.
TEST_F(LcdPageTest, EveryTextOfMoreThanOneLineWrapsItsWords) {
  const wchar_t kText[] = L"one two three four five six seven eight nine ten";
  // Size 9 is none of the known sizes; it wraps too, although its height stays at one line.
  for (const int size : {0, 1, 2, 9}) {
    for (const int lines : {1, 2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", " << lines << " lines");
      LcdPage fresh(&owner, 160, 43);
      fresh.Initialize();
      const LcdControlHandle handle = fresh.AddTextControl(1, size, 0, 60, lines);
      fresh.SetText(handle, kText);
      fresh.SetExpiration(LcdScreen::kNeverExpires);
      fresh.Draw();
      auto& text = *static_cast<LcdTextControl*>(fresh.FindControl(handle));
      if (lines > 1) {
        EXPECT_LE(text.GetSingleLineExtent().cx, 60) << "broken into lines of the width";
      } else {
        EXPECT_GT(text.GetSingleLineExtent().cx, 60) << "one line, wider than the control";
      }
    }
  }
}

// The page passes events to the applet given at its construction. The two number buttons
// differently: 2 at the page is 1 at the owner.
TEST_F(LcdPageTest, SoftButtonEventsReachTheOwner) {
  page.OnSoftButtonDown(2);
  EXPECT_TRUE(owner.IsButtonPressed(1));
  page.OnSoftButtonUp(2);
  EXPECT_FALSE(owner.IsButtonPressed(1));
}

}  // namespace
