// The text control: its font, measuring, alignment and the way it draws in its box.
#include "text/LcdTextControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestCanvas.h"

namespace {

// Reads the state the control keeps to itself.
class ProbedText : public LcdTextControl {
 public:
  // Gives the whole DT_ flag word, so a test can also see that a setter left the bits of other
  // settings alone.
  UINT Format() const { return format_; }
  // TRUE from construction until a draw has measured the text, and again after a change that asks
  // for measuring.
  BOOL MeasurePending() const { return measurePending_; }
};

// GetObjectW returns the number of bytes it copied, or 0 on failure, such as for a null font. The
// check is an EXPECT because GoogleTest's fatal assertions need a function that returns void.
// After a failure the caller gets an all-zero description, so its own checks fail as well.
LOGFONTW FontOf(LcdTextControl& control) {
  LOGFONTW description = {};
  EXPECT_NE(GetObjectW(control.GetFont(), sizeof(description), &description), 0);
  return description;
}

// A control as the facade makes static text, at (x, y) in a box of width x height.
void Prepare(LcdTextControl& control, int x, int y, int width, int height, const wchar_t* text) {
  // A fatal failure here leaves only Prepare, not the test that called it. Initialize runs first
  // because it gives the control its font of height -11, whose height the face setter then keeps.
  ASSERT_EQ(control.Initialize(), 0);
  control.SetOrigin(x, y);
  // Replaces the stock GUI face, which can differ between systems, so the pictures depend on a
  // face named here.
  control.SetFontFaceName(L"Microsoft Sans Serif");
  control.SetText(text);
  control.SetSize(width, height);
}

TEST(LcdTextControl, StartsWithTheDocumentedState) {
  ProbedText control;
  // Initialize has not been called, so there is no font yet. The tests that never need one skip
  // that call too.
  EXPECT_EQ(control.GetFont(), nullptr);
  EXPECT_STREQ(control.GetText(), L"");
  // DT_LEFT is 0, so left alignment does not show in the flags. DT_NOPREFIX makes an ampersand in
  // the text an ordinary character.
  EXPECT_EQ(control.Format(), static_cast<UINT>(DT_NOPREFIX));
  EXPECT_TRUE(control.MeasurePending());
  EXPECT_EQ(control.GetLeftMargin(), 0);
  EXPECT_EQ(control.GetRightMargin(), 0);
  EXPECT_EQ(control.GetWrappedExtent().cx, 0);
  EXPECT_EQ(control.GetSingleLineExtent().cy, 0);
  EXPECT_EQ(control.GetBackgroundMode(), TRANSPARENT);
  EXPECT_EQ(control.GetControlType(), 4);
}

TEST(LcdTextControl, InitializeTakesTheGuiFaceAtEightPoints) {
  LcdTextControl control;
  ASSERT_EQ(control.Initialize(), 0);
  LOGFONTW gui = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
  const LOGFONTW font = FontOf(control);
  // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11. The minus sign tells GDI to match the
  // character height rather than the cell height, which includes internal leading.
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_STREQ(font.lfFaceName, gui.lfFaceName);
}

TEST(LcdTextControl, PointSizesBecomeHeightsAtNinetySixPixelsPerInch) {
  // The height is points * 96 / 72, rounded to the nearest pixel and negated: 7 gives 9.33 and so
  // -9, 8 gives 10.67 and so -11, 12 gives exactly -16, and 1 gives 1.33 and so -1. Cutting off
  // the fraction would pass for 7, 12 and 1 but give -10 for 8.
  const struct {
    int points;
    LONG height;
  } cases[] = {{7, -9}, {8, -11}, {12, -16}, {1, -1}};
  for (const auto& c : cases) {
    LcdTextControl control;
    ASSERT_EQ(control.Initialize(), 0);
    control.SetFontPointSize(c.points);
    EXPECT_EQ(FontOf(control).lfHeight, c.height) << c.points << " points";
  }
}

TEST(LcdTextControl, FontSettersKeepTheOtherAttributes) {
  LcdTextControl control;
  ASSERT_EQ(control.Initialize(), 0);
  control.SetFontFaceName(L"Microsoft Sans Serif");
  control.SetFontWeight(700);
  // The size is set last, so the face and the weight must both survive a later setter. A setter
  // that started from a blank description would lose them.
  control.SetFontPointSize(12);
  const LOGFONTW font = FontOf(control);
  EXPECT_STREQ(font.lfFaceName, L"Microsoft Sans Serif");
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfHeight, -16);
}

TEST(LcdTextControl, LongFaceNamesAreCutAndStayTerminated) {
  // LF_FACESIZE is 32 characters including the terminator, so 31 letters are the longest name that
  // fits. The cases stand just at the limit, one letter over it, far over it at 56 letters, and
  // well below it.
  const std::wstring face31(31, L'a');
  const struct {
    std::wstring face;
    std::wstring kept;
  } cases[] = {
      {face31, face31},
      {face31 + L"b", face31},
      {face31 + L"bcdefghijklmnopqrstuvwxyz", face31},
      {L"Arial", L"Arial"},
  };
  for (const auto& c : cases) {
    LcdTextControl control;
    ASSERT_EQ(control.Initialize(), 0);
    control.SetFontFaceName(c.face.c_str());
    const LOGFONTW font = FontOf(control);
    // Looks at the last element first, because the string built below reads up to a terminator.
    // With 31 letters kept, that terminator is exactly this element.
    EXPECT_EQ(font.lfFaceName[LF_FACESIZE - 1], L'\0');
    EXPECT_EQ(std::wstring(font.lfFaceName), c.kept);
  }
}

TEST(LcdTextControl, NullFaceAndNullTextAreIgnored) {
  ProbedText control;
  ASSERT_EQ(control.Initialize(), 0);
  control.SetText(L"Cap:");
  // Keeps the handle rather than a description, so a font made anew with the same attributes
  // counts as a change.
  const HFONT font = control.GetFont();
  control.SetFontFaceName(nullptr);
  control.SetText(nullptr);
  EXPECT_EQ(control.GetFont(), font);
  EXPECT_STREQ(control.GetText(), L"Cap:");
}

TEST(LcdTextControl, FontCreatedFromNothingAfterAFailedFont) {
  LcdTextControl control;
  ASSERT_EQ(control.Initialize(), 0);
  // Takes the font away, so the next setter has no current description to start from and must
  // still produce a usable font.
  control.SetFont(nullptr);
  EXPECT_EQ(control.GetFont(), nullptr);
  control.SetFontPointSize(8);
  // Fatal, because FontOf can read nothing from a null font.
  ASSERT_NE(control.GetFont(), nullptr);
  EXPECT_EQ(FontOf(control).lfHeight, -11);
}

TEST(LcdTextControl, AlignmentReplacesOnlyItsOwnBits) {
  ProbedText control;
  control.SetWordWrap(TRUE);
  control.SetAlignment(DT_CENTER);
  // DT_CENTER is 1 and DT_RIGHT is 2, so the old alignment has to be cleared before the new one is
  // set. Merely adding the bits would leave 3.
  control.SetAlignment(DT_RIGHT);
  EXPECT_EQ(control.Format(), static_cast<UINT>(DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX));
  // DT_LEFT has no bit of its own and can only be set by clearing the others. Word wrap must stay
  // on through this.
  control.SetAlignment(DT_LEFT);
  EXPECT_EQ(control.Format(), static_cast<UINT>(DT_WORDBREAK | DT_NOPREFIX));
  control.SetWordWrap(FALSE);
  EXPECT_EQ(control.Format(), static_cast<UINT>(DT_NOPREFIX));
}

TEST(LcdTextControl, OnlyTextFontAndWrapChangesAskForMeasuring) {
  TestCanvas target;
  ProbedText control;
  Prepare(control, 0, 0, 80, 12, L"Vitesse:");
  target.Draw(control);
  // The draw has measured and cleared the flag. The checks below mean nothing unless it starts out
  // FALSE.
  ASSERT_FALSE(control.MeasurePending());
  control.SetAlignment(DT_CENTER);
  control.SetLeftMargin(2);
  control.SetRightMargin(3);
  // Setting an equal text counts as no change: it asks for no measuring and keeps the margins of 2
  // and 3.
  control.SetText(L"Vitesse:");
  EXPECT_FALSE(control.MeasurePending());
  EXPECT_EQ(control.GetLeftMargin(), 2);
  EXPECT_EQ(control.GetRightMargin(), 3);
  // A different text asks for measuring and also sets both margins back to 0, so a caller must set
  // margins after the text.
  control.SetText(L"Altitude:");
  EXPECT_TRUE(control.MeasurePending());
  EXPECT_EQ(control.GetLeftMargin(), 0);
  EXPECT_EQ(control.GetRightMargin(), 0);
  // Clears the flag again, so that the next setter is tested alone.
  target.Draw(control);
  // Word wrap was already off. The setter asks for measuring even when the value stays the same,
  // and the next test relies on that.
  control.SetWordWrap(FALSE);
  EXPECT_TRUE(control.MeasurePending());
  target.Draw(control);
  control.SetFontWeight(700);
  EXPECT_TRUE(control.MeasurePending());
}

TEST(LcdTextControl, MeasuresOnTheDrawAfterAChangeOnly) {
  TestCanvas target;
  ProbedText control;
  Prepare(control, 0, 0, 40, 12, L"Moteur GAUCHE DROIT");
  control.SetWordWrap(TRUE);
  // Setting text and wrap measures nothing by itself. Until a draw, the extents keep their old
  // values, here the initial zeros.
  EXPECT_EQ(control.GetWrappedExtent().cy, 0);
  target.Draw(control);
  const SIZE wrapped = control.GetWrappedExtent();
  EXPECT_GT(wrapped.cy, 0);
  // A wider box changes no extent until something asks for measuring again.
  control.SetSize(160, 12);
  target.Draw(control);
  EXPECT_EQ(control.GetWrappedExtent().cy, wrapped.cy);
  // Repeats the current value just to ask for measuring. Now the width of 160 counts, and the text
  // needs fewer lines than it did at 40.
  control.SetWordWrap(TRUE);
  target.Draw(control);
  EXPECT_LT(control.GetWrappedExtent().cy, wrapped.cy);
}

TEST(LcdTextControl, SingleLineExtentBreaksWordsOnlyWithWordWrap) {
  TestCanvas target;
  LcdTextControl control;
  Prepare(control, 0, 0, 40, 12, L"Moteur  GAUCHE      DROIT");
  target.Draw(control);
  // Word wrap is off here, yet one draw measures both extents: the single line runs past the box
  // width of 40, while the wrapped one is narrower and taller.
  const SIZE single = control.GetSingleLineExtent();
  const SIZE wrapped = control.GetWrappedExtent();
  EXPECT_GT(single.cx, 40);
  EXPECT_GT(wrapped.cy, single.cy);
  EXPECT_LT(wrapped.cx, single.cx);

  // With word wrap on, the single-line extent is broken into lines as well and equals the wrapped
  // one. The wrapped height is the same as before, so it does not depend on the setting.
  control.SetWordWrap(TRUE);
  target.Draw(control);
  EXPECT_EQ(control.GetSingleLineExtent().cx, control.GetWrappedExtent().cx);
  EXPECT_EQ(control.GetSingleLineExtent().cy, control.GetWrappedExtent().cy);
  EXPECT_EQ(control.GetWrappedExtent().cy, wrapped.cy);
}

TEST(LcdTextControl, EmptyTextFillsOpaqueBoxesAndMeasuresNothing) {
  TestCanvas target;
  target.FillLit();
  ProbedText control;
  Prepare(control, 10, 5, 20, 10, L"");
  control.SetBackgroundMode(OPAQUE);
  // Content wider and lower than the box: the fill is still cut to the box.
  control.SetContentSize(60, 4);
  target.Draw(control);
  const DeviceBitmap& frame = target.Frame();
  EXPECT_EQ(CountLitPixels(frame, RECT{10, 5, 30, 15}), 0) << FrameText(frame);
  // The box covers 20 * 10 = 200 pixels, and just these go dark, though the content is 60 wide and
  // only 4 high. Counting the whole frame shows that the fill reached nothing outside the box.
  EXPECT_EQ(CountLitPixels(frame), kLcdPixelCount - 200);
  // Empty text skips the measuring, so the request stays open and the extents stay 0.
  EXPECT_TRUE(control.MeasurePending());
  EXPECT_EQ(control.GetSingleLineExtent().cx, 0);
}

TEST(LcdTextControl, TransparentEmptyTextLeavesTheCanvasAlone) {
  TestCanvas target;
  target.FillLit();
  LcdTextControl control;
  Prepare(control, 10, 5, 20, 10, L"");
  target.Draw(control);
  // The control is transparent unless told otherwise, so with no text there is nothing to draw and
  // each pixel stays lit.
  EXPECT_EQ(CountLitPixels(target.Frame()), kLcdPixelCount);
}

TEST(LcdTextControl, HiddenControlMeasuresAndFillsButDrawsNoText) {
  TestCanvas target;
  target.FillLit();
  ProbedText control;
  Prepare(control, 0, 0, 80, 12, L"Reservoir:");
  control.SetBackgroundMode(OPAQUE);
  control.SetVisible(0);
  // Drawn directly: a group would skip the hidden control.
  control.OnDraw(target.Canvas());
  EXPECT_FALSE(control.MeasurePending());
  EXPECT_GT(control.GetSingleLineExtent().cx, 0);
  // The canvas began fully lit, so a count of 0 proves two things: the opaque fill was done, and
  // no text was drawn over it.
  EXPECT_EQ(CountLitPixels(target.Frame(), RECT{0, 0, 80, 12}), 0);
}

// The members with defaults come last, so a scene lists values only up to the last one it changes.
// Their order is part of the scene tables below and cannot be changed alone.
struct PlacedText {
  RECT box;
  const wchar_t* text;
  UINT alignment = DT_LEFT;
  BOOL wordWrap = FALSE;
  POINT contentOffset = {0, 0};
  int backgroundMode = TRANSPARENT;
  BOOL inverted = FALSE;
};

struct TextScene {
  // Also the name of the reference under tests/text/frames/.
  const char* name;
  std::vector<PlacedText> texts;
  bool framed;  // a frame just outside each box shows where it cuts
  // Left empty, as {}, it lights nothing.
  RECT lit;     // drawn lit before the texts
};

// Alignment, the cuts at each edge of the box, and the backgrounds, each against its reference.
TEST(LcdTextControl, EachSceneMatchesItsReferenceFrame) {
  // In the backgrounds scene the canvas is lit from x = 80 on, so the left boxes lie on dark
  // pixels and the right ones on lit pixels. That is where a transparent and an opaque background
  // differ.
  const TextScene scenes[] = {
      {"text-alignments",
       {{{20, 1, 140, 13}, L"Cap: 270", DT_LEFT},
        {{20, 15, 140, 27}, L"Cap: 270", DT_CENTER},
        {{20, 29, 140, 41}, L"Cap: 270", DT_RIGHT}},
       true,
       {}},
      {"text-clipping",
       {{{3, 2, 63, 14}, L"Altitude 12500 ft"},
        {{80, 2, 150, 26}, L"Vitesse 250 kt, altitude 12500 ft", DT_LEFT, TRUE},
        {{3, 19, 63, 26}, L"Reservoir"},
        {{3, 31, 63, 41}, L"Mach 0.850", DT_LEFT, FALSE, {-6, -2}},
        {{80, 31, 150, 41}, L"Cap: 270", DT_RIGHT, FALSE, {5, 1}}},
       true,
       {}},
      {"text-backgrounds",
       {{{4, 1, 74, 13}, L"Plain"},
        {{84, 1, 154, 13}, L"Transparent"},
        {{4, 15, 74, 27}, L"Inverted", DT_LEFT, FALSE, {0, 0}, TRANSPARENT, TRUE},
        {{84, 15, 154, 27}, L"Opaque", DT_LEFT, FALSE, {0, 0}, OPAQUE},
        {{4, 29, 74, 41}, L"Opaque inverted", DT_LEFT, FALSE, {0, 0}, OPAQUE, TRUE},
        {{84, 29, 154, 41}, L"Inverted", DT_LEFT, FALSE, {0, 0}, TRANSPARENT, TRUE}},
       false,
       {80, 0, kLcdWidth, kLcdHeight}},
  };
  for (const TextScene& scene : scenes) {
    TestCanvas target;
    const RECT& lit = scene.lit;
    if (lit.right > lit.left) {
      // FillRectangle takes a width and a height, not a right and bottom edge: {80, 0, 160, 43} is
      // passed as 80, 0, 80, 43.
      target.Canvas().FillRectangle(lit.left, lit.top, lit.right - lit.left, lit.bottom - lit.top);
    }
    for (const PlacedText& t : scene.texts) {
      LcdTextControl control;
      Prepare(control, t.box.left, t.box.top, t.box.right - t.box.left, t.box.bottom - t.box.top,
              t.text);
      control.SetAlignment(t.alignment);
      control.SetWordWrap(t.wordWrap);
      control.SetContentOffset(t.contentOffset.x, t.contentOffset.y);
      control.SetBackgroundMode(t.backgroundMode);
      control.SetInverted(t.inverted);
      target.Draw(control);
      if (scene.framed) {
        // One pixel larger on each side, as FrameRect draws its line just inside the rectangle it
        // gets. For the box {20, 1, 140, 13} the line lies on rows 0 and 13 and columns 19 and
        // 140, all outside the box. Boxes therefore need a free pixel on every side.
        const RECT around = {t.box.left - 1, t.box.top - 1, t.box.right + 1, t.box.bottom + 1};
        FrameRect(target.Dc(), &around, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      }
    }
    EXPECT_TRUE(
        MatchesReferenceFrame(target.Frame(), std::string("tests/text/frames/") + scene.name));
  }
}

TEST(LcdTextControl, InversionCoversTheWholeContentRectangle) {
  const RECT box = {20, 8, 100, 20};
  // Each call uses a canvas of its own and returns the frame by value, so the copy outlives the
  // canvas.
  auto draw = [&](BOOL inverted) {
    TestCanvas target;
    LcdTextControl control;
    Prepare(control, box.left, box.top, box.right - box.left, box.bottom - box.top, L"Mach:");
    control.SetInverted(inverted);
    target.Draw(control);
    return target.Frame();
  };
  const DeviceBitmap plain = draw(FALSE);
  const DeviceBitmap inverted = draw(TRUE);
  const int area = (box.right - box.left) * (box.bottom - box.top);
  // Without a lit pixel of text, a plain filled box would also pass the next check.
  ASSERT_GT(CountLitPixels(plain, box), 0);
  // Inversion swaps lit and dark over all 80 * 12 = 960 pixels, not only around the letters, so
  // the two counts add up to the area.
  EXPECT_EQ(CountLitPixels(inverted, box), area - CountLitPixels(plain, box))
      << FrameText(inverted);
  EXPECT_EQ(CountLitPixels(inverted), CountLitPixels(inverted, box));
}

TEST(LcdTextControl, EveryDrawLeavesTheDcAsItFoundIt) {
  const struct {
    int backgroundMode;
    BOOL visible;
    BOOL inverted;
    const wchar_t* text;
  } cases[] = {
      {TRANSPARENT, 1, 0, L"Vitesse:"}, {OPAQUE, 1, 0, L"Vitesse:"}, {OPAQUE, 1, 1, L"0.850"},
      {OPAQUE, 0, 0, L"WARN"},          {OPAQUE, 1, 0, L""},         {TRANSPARENT, 1, 1, L"-90"}};
  // A new canvas for each case, so state left behind by one draw cannot pass as the starting state
  // of the next.
  for (const auto& c : cases) {
    TestCanvas target;
    LcdTextControl control;
    Prepare(control, 5, 5, 80, 12, c.text);
    control.SetBackgroundMode(c.backgroundMode);
    control.SetVisible(c.visible);
    control.SetInverted(c.inverted);
    control.SetContentOffset(0, -3);
    EXPECT_TRUE(DrawKeepsDcState(control, target.Canvas())) << "text \"" << c.text << "\"";
  }
}

TEST(LcdTextControl, DrawsWithoutAFontOfItsOwn) {
  TestCanvas target;
  LcdTextControl control;
  control.SetText(L"1234r");
  control.SetSize(80, 16);
  // Neither Initialize nor a font setter was called, so the control's font is null. The helper
  // does the drawing as well, and the next line counts the pixels it left.
  EXPECT_TRUE(DrawKeepsDcState(control, target.Canvas()));
  EXPECT_GT(CountLitPixels(target.Frame()), 0);
}

}  // namespace
