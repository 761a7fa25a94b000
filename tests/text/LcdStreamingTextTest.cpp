// The streaming text: its band of pieces, start delay, steps and restarts, in exact steps of a
// test clock.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestCanvas.h"
#include "tests/support/TestClock.h"
#include "text/LcdStreamingText.h"

namespace {

constexpr DWORD kStart = 10000;
constexpr int kBoxX = 8;
constexpr int kBoxY = 14;
constexpr int kBoxHeight = 14;
const wchar_t kText[] = L"Reservoir 4200 kg";
const wchar_t kGap[] = L"       ";

LOGFONTW FontOf(HFONT font) {
  LOGFONTW description{};
  GetObjectW(font, sizeof(description), &description);
  return description;
}

class LcdStreamingTextTest : public ::testing::Test {
 protected:
  // A stream of the given width, set up as the facade sets one up, drawn once (the rebuild).
  void Make(int width, const wchar_t* text = kText) {
    ASSERT_EQ(stream.Initialize(), 0);
    stream.SetOrigin(kBoxX, kBoxY);
    stream.SetSize(width, kBoxHeight);
    stream.SetGapText(kGap);
    stream.SetText(text);
    PassAt(kStart);
  }

  // The width the text needs, measured in a box it fits.
  int TextWidth(const wchar_t* text = kText) {
    LcdStreamingText probe;
    probe.Initialize();
    probe.SetSize(kLcdWidth, kBoxHeight);
    probe.SetText(text);
    Draw(probe);
    return probe.GetPiece(0).GetSingleLineExtent().cx;
  }

  // One pass of the update cycle at tick: update, then draw.
  const DeviceBitmap& PassAt(DWORD tick, LcdStreamingText* control = nullptr) {
    LcdStreamingText& passed = control ? *control : stream;
    clock.Set(tick);
    passed.OnUpdate(tick);
    return Draw(passed);
  }

  const DeviceBitmap& Draw(LcdControl& control) {
    target.Canvas().Clear();
    target.Draw(control);
    return target.Frame();
  }
  const DeviceBitmap& Draw() { return Draw(stream); }

  int HeadX() { return stream.GetPiece(0).GetContentOffset().x; }

  // The pieces sit end to end, each as wide as its text, from the first piece's offset.
  void ExpectEndToEnd() {
    LONG x = HeadX();
    for (size_t i = 0; i < stream.GetPieceCount(); ++i) {
      LcdTextControl& piece = stream.GetPiece(i);
      EXPECT_EQ(piece.GetContentOffset().x, x) << "piece " << i;
      EXPECT_EQ(piece.GetContentSize().cx, piece.GetSingleLineExtent().cx) << "piece " << i;
      x += piece.GetSingleLineExtent().cx;
    }
  }

  // No hole: the band starts at or left of the box's left edge and reaches past its right edge.
  void ExpectBandCoversTheBox() {
    ASSERT_GT(stream.GetPieceCount(), 1u);
    ExpectEndToEnd();
    LcdTextControl& last = stream.GetPiece(stream.GetPieceCount() - 1);
    EXPECT_LE(HeadX(), 0);
    EXPECT_GE(last.GetContentOffset().x + last.GetSingleLineExtent().cx, stream.GetWidth());
  }

  // Passes 100 ms apart from start; the number of the first pass after which the head moved.
  int PassesUntilTheBandMoves(DWORD start, int most) {
    const int before = HeadX();
    for (int pass = 1; pass <= most; ++pass) {
      PassAt(start + 100 * pass);
      if (HeadX() != before) return pass;
    }
    return 0;
  }

  TestClock clock{kStart};
  TestCanvas target;
  LcdStreamingText stream;
};

TEST_F(LcdStreamingTextTest, TextThatFitsIsOnePieceAlignedAndStill) {
  const int width = TextWidth();
  for (const int box : {width, width + 40}) {
    SCOPED_TRACE(box);
    LcdStreamingText fitting;
    fitting.Initialize();
    fitting.SetOrigin(kBoxX, kBoxY);
    fitting.SetAlignment(DT_RIGHT);
    fitting.SetSize(box, kBoxHeight);
    fitting.SetText(kText);
    const DeviceBitmap first = PassAt(kStart, &fitting);
    for (DWORD t = kStart + 500; t <= kStart + 20000; t += 500) {
      const DeviceBitmap& image = PassAt(t, &fitting);
      ASSERT_EQ(fitting.GetPieceCount(), 1u);
      ASSERT_EQ(FrameText(image), FrameText(first)) << t;
    }
    const RECT bounds = LitBounds(first);
    EXPECT_GE(bounds.right, kBoxX + box - 3) << "aligned right";
    EXPECT_GE(bounds.left, kBoxX + box - width);
  }
}

TEST_F(LcdStreamingTextTest, OnePixelWiderBecomesTextGapTextGapEndToEnd) {
  const int width = TextWidth();
  stream.SetContentOffset(3, -1);
  Make(width - 1);
  ASSERT_EQ(stream.GetPieceCount(), 4u);
  const std::wstring texts[] = {kText, kGap, kText, kGap};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stream.GetPiece(i).GetText(), texts[i]) << i;
    EXPECT_EQ(stream.GetPiece(i).GetContentOffset().y, -1) << i;
  }
  EXPECT_EQ(HeadX(), 3);
  ExpectEndToEnd();
  EXPECT_EQ(stream.GetPiece(1).GetContentOffset().x, 3 + width);
}

TEST_F(LcdStreamingTextTest, WaitsTheStartDelayCountedFromTheRestart) {
  Make(60);
  const DWORD restart = kStart + 100;
  clock.Set(restart);
  stream.SetText(L"Vitesse 250 kt, altitude 12500 ft");
  PassAt(restart + 1500);  // the rebuild pass
  ASSERT_EQ(stream.GetPieceCount(), 4u);
  PassAt(restart + 2000);
  EXPECT_EQ(HeadX(), 0);
  PassAt(restart + 2001);  // streaming begins: movement counts from here
  EXPECT_EQ(HeadX(), 0);
  EXPECT_EQ(PassesUntilTheBandMoves(restart + 2001, 20), 11);
  EXPECT_EQ(HeadX(), -7);
}

// Streaming starts on the first pass whose elapsed time is strictly greater than the start delay.
TEST_F(LcdStreamingTextTest, StartsOnlyAfterMoreThanTheStartDelay) {
  Make(60);
  stream.SetSpeed(100);
  stream.SetStepSize(1);
  for (const DWORD delay : {DWORD{0}, DWORD{2000}, DWORD{3333}}) {
    SCOPED_TRACE(testing::Message() << "start delay " << delay);
    stream.SetStartDelay(delay);
    clock.Set(kStart);
    stream.ResetUpdate();
    PassAt(kStart);  // the rebuild pass
    PassAt(kStart + delay);
    PassAt(kStart + delay + 100);
    EXPECT_EQ(HeadX(), 0) << "the pass at the delay itself must not start the band";
    PassAt(kStart + delay + 200);
    EXPECT_EQ(HeadX(), -10) << "100 pixels a second for the 100 ms since it started";
  }
}

// Ten steps of 0.7 pixel stay just under 7 in single precision: the first jump comes on the
// eleventh pass, and with the remainder of about 0.7 the later ones every tenth.
TEST_F(LcdStreamingTextTest, JumpsSevenPixelsOnTheEleventhPassThenEveryTenth) {
  Make(60);
  PassAt(kStart + 2100);
  EXPECT_EQ(PassesUntilTheBandMoves(kStart + 2100, 20), 11);
  EXPECT_EQ(HeadX(), -7);
  const DWORD after = kStart + 2100 + 1100;
  EXPECT_EQ(PassesUntilTheBandMoves(after, 20), 10);
  EXPECT_EQ(HeadX(), -14);
  EXPECT_EQ(PassesUntilTheBandMoves(after + 1000, 20), 10);
  EXPECT_EQ(HeadX(), -21);
}

TEST_F(LcdStreamingTextTest, PixelsFollowTheBand) {
  Make(60);
  const DeviceBitmap still = PassAt(kStart + 2001);
  const DeviceBitmap moved = PassAt(kStart + 2001 + 1000);
  ASSERT_EQ(HeadX(), -7);
  for (int y = kBoxY; y < kBoxY + kBoxHeight; ++y) {
    for (int x = kBoxX; x < kBoxX + 60 - 7; ++x) {
      ASSERT_EQ(IsLitAt(moved, x, y), IsLitAt(still, x + 7, y))
          << x << ", " << y << "\n"
          << FrameText(still) << FrameText(moved);
    }
  }
  EXPECT_EQ(CountLitPixels(moved, RECT{0, 0, kBoxX, kLcdHeight}), 0);
  EXPECT_EQ(CountLitPixels(moved, RECT{kBoxX + 60, 0, kLcdWidth, kLcdHeight}), 0);
}

// Once the head has moved out by its whole width it goes to the end; the band never leaves a
// hole, also after a pause far longer than the band.
TEST_F(LcdStreamingTextTest, HeadMovesToTheEndWithNoHole) {
  const int width = TextWidth();
  Make(60);
  stream.SetStepSize(1);
  stream.SetSpeed(1000);
  PassAt(kStart + 2001);
  DWORD t = kStart + 2001;
  while (stream.GetPiece(0).GetText() == std::wstring(kText)) {
    ASSERT_LT(t, kStart + 2001 + 1000) << "the head never left";
    PassAt(++t);
    ASSERT_NO_FATAL_FAILURE(ExpectBandCoversTheBox());
  }
  EXPECT_EQ(t, kStart + 2001 + width) << "it left after moving its whole width";
  ASSERT_EQ(stream.GetPiece(0).GetText(), std::wstring(kGap));
  EXPECT_EQ(HeadX(), 0);
  EXPECT_EQ(stream.GetPiece(3).GetText(), std::wstring(kText));
  for (int pass = 0; pass < 600; ++pass) {
    PassAt(++t);
    ASSERT_NO_FATAL_FAILURE(ExpectBandCoversTheBox());
  }
  for (const DWORD pause : {600000u, 3600000u, 0x7FFFFFFFu}) {
    t += pause;
    PassAt(t);
    ASSERT_NO_FATAL_FAILURE(ExpectBandCoversTheBox()) << pause;
    EXPECT_GT(CountLitPixels(target.Frame()), 0);
  }
}

TEST_F(LcdStreamingTextTest, ExtraDrawWithoutUpdateDoesNotMoveAgain) {
  Make(60);
  stream.SetStepSize(0);
  PassAt(kStart + 2001);
  PassAt(kStart + 2001 + 1000);
  ASSERT_EQ(HeadX(), -7);
  Draw();
  Draw();
  EXPECT_EQ(HeadX(), -7);
}

TEST_F(LcdStreamingTextTest, NewOriginRestartsTheSameOriginDoesNot) {
  Make(60);
  PassAt(kStart + 2001);
  PassAt(kStart + 3101);
  ASSERT_EQ(HeadX(), -7);
  stream.SetOrigin(kBoxX, kBoxY);
  stream.SetOrigin(POINT{kBoxX, kBoxY});
  EXPECT_EQ(HeadX(), -7);
  DWORD t = kStart + 3101;
  for (const POINT moved : {POINT{kBoxX, kBoxY + 1}, POINT{kBoxX + 1, kBoxY + 1}}) {
    stream.SetOrigin(moved);
    ASSERT_EQ(stream.GetPieceCount(), 1u);
    EXPECT_EQ(HeadX(), 0);
    PassAt(t += 100);
    ASSERT_EQ(stream.GetPieceCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(stream.GetPiece(i).GetOrigin().x, moved.x);
      EXPECT_EQ(stream.GetPiece(i).GetOrigin().y, moved.y);
    }
    EXPECT_EQ(PassesUntilTheBandMoves(t, 20), 0) << "waits the start delay";
    t += 100 * 20;
  }
}

TEST_F(LcdStreamingTextTest, OnlyADifferentTextRestarts) {
  Make(60);
  PassAt(kStart + 2001);
  PassAt(kStart + 3101);
  stream.SetText(kText);
  stream.SetText(nullptr);
  EXPECT_EQ(stream.GetPieceCount(), 4u);
  EXPECT_EQ(HeadX(), -7);
  stream.SetText(L"Temp 640 C");
  EXPECT_EQ(stream.GetPieceCount(), 1u);
  PassAt(kStart + 3200);
  EXPECT_EQ(stream.GetPiece(0).GetText(), std::wstring(L"Temp 640 C"));
  EXPECT_EQ(HeadX(), 0);
}

// A new gap or font while the band runs starts it again, so no piece keeps the old one.
TEST_F(LcdStreamingTextTest, GapOrFontChangeRestartsTheBand) {
  Make(60);
  PassAt(kStart + 2001);
  PassAt(kStart + 3101);
  ASSERT_EQ(HeadX(), -7);
  const wchar_t newGap[] = L" - ";
  stream.SetGapText(newGap);
  ASSERT_EQ(stream.GetPieceCount(), 1u);
  PassAt(kStart + 3200);
  ASSERT_EQ(stream.GetPieceCount(), 4u);
  EXPECT_EQ(stream.GetPiece(1).GetText(), std::wstring(newGap));
  EXPECT_EQ(stream.GetPiece(3).GetText(), std::wstring(newGap));
  EXPECT_EQ(HeadX(), 0);

  PassAt(kStart + 5300);
  PassAt(kStart + 6400);
  ASSERT_EQ(HeadX(), -7);
  LOGFONTW bigger = FontOf(stream.GetFont());
  bigger.lfHeight = -13;
  stream.SetFont(&bigger);
  ASSERT_EQ(stream.GetPieceCount(), 1u);
  PassAt(kStart + 6500);
  ASSERT_EQ(stream.GetPieceCount(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(FontOf(stream.GetPiece(i).GetFont()).lfHeight, -13);
  EXPECT_EQ(HeadX(), 0);
  EXPECT_EQ(PassesUntilTheBandMoves(kStart + 6500, 15), 0);
}

TEST_F(LcdStreamingTextTest, FontSettersReachThePiecesOnlyAtTheNextRestart) {
  Make(60);
  ASSERT_EQ(FontOf(stream.GetFont()).lfHeight, -11) << "8 points";
  const LOGFONTW shown = FontOf(stream.GetPiece(0).GetFont());
  stream.SetFontPointSize(12);
  stream.SetFontWeight(700);
  stream.SetFontFaceName(L"A face name far longer than the thirty-one characters a font keeps");
  const LOGFONTW held = FontOf(stream.GetFont());
  EXPECT_EQ(held.lfHeight, -16);
  EXPECT_EQ(held.lfWeight, 700);
  EXPECT_EQ(std::wstring(held.lfFaceName), L"A face name far longer than the");
  PassAt(kStart + 500);
  for (size_t i = 0; i < stream.GetPieceCount(); ++i) {
    EXPECT_EQ(FontOf(stream.GetPiece(i).GetFont()).lfHeight, shown.lfHeight);
  }
  stream.SetText(L"Vitesse 250 kt");
  EXPECT_EQ(FontOf(stream.GetPiece(0).GetFont()).lfHeight, -16);
  EXPECT_EQ(FontOf(stream.GetPiece(0).GetFont()).lfWeight, 700);
}

TEST_F(LcdStreamingTextTest, ResizingReachesThePiecesOnlyAtTheNextRestart) {
  Make(60);
  stream.SetSize(80, kBoxHeight);
  EXPECT_EQ(stream.GetPiece(0).GetWidth(), 60);
  stream.SetText(L"Vitesse 250 kt, altitude 12500 ft");
  EXPECT_EQ(stream.GetPiece(0).GetWidth(), 80);
}

TEST_F(LcdStreamingTextTest, DrawingLeavesTheDeviceContextAsItWas) {
  Make(60);
  stream.SetText(L"Vitesse 250 kt, altitude 12500 ft");
  EXPECT_TRUE(DrawKeepsDcState(stream, target.Canvas())) << "rebuild pass";
  clock.Set(kStart + 2001);
  stream.OnUpdate(kStart + 2001);
  EXPECT_TRUE(DrawKeepsDcState(stream, target.Canvas())) << "streaming pass";
}

// The steps of a run, each against its reference frame: the rebuild, the band mid-run and the
// text coming round again after its gap. A frame just outside the box shows where the band is
// cut.
TEST_F(LcdStreamingTextTest, EachStepMatchesItsReferenceFrame) {
  const wchar_t text[] = L"Vitesse 250 kt, altitude 12500 ft, cap 270";
  const auto reference = [&](const char* name) {
    const RECT around = {kBoxX - 2, kBoxY - 2, kBoxX + 120 + 2, kBoxY + kBoxHeight + 2};
    FrameRect(target.Dc(), &around, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return MatchesReferenceFrame(target.Frame(), std::string("tests/text/frames/") + name);
  };
  const int width = TextWidth(text);
  Make(120, text);
  EXPECT_TRUE(reference("streaming-rebuild"));
  PassAt(kStart + 2001);
  DWORD t = kStart + 2001;
  stream.SetStepSize(1);
  stream.SetSpeed(1000);
  while (HeadX() > -width + 40) PassAt(++t);
  EXPECT_TRUE(reference("streaming-mid-run"));
  while (stream.GetPiece(0).GetText() == std::wstring(text)) PassAt(++t);
  EXPECT_TRUE(reference("streaming-round-again"));
}

}  // namespace
