// The heading tape: its ticks and labels around a heading, the wrap at north, its font and DC.
#include "text/LcdHeadingTape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/DcState.h"
#include "tests/support/LitPixels.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestCanvas.h"

namespace {

class LcdHeadingTapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, tape.Initialize());
    tape.SetOrigin(0, 10);
    tape.SetSize(160, 20);
  }
  const DeviceBitmap& DrawAt(float heading) {
    tape.SetHeading(heading);
    target.Canvas().Clear();
    target.Draw(tape);
    return target.Frame();
  }

  TestCanvas target;
  LcdHeadingTape tape;
};

// North in the middle with W and E beyond the edges; 045 between N and E; 350 across north.
TEST_F(LcdHeadingTapeTest, HeadingsMatchTheirReferenceFrames) {
  const struct {
    float heading;
    const char* name;
  } cases[] = {
      {0.0f, "heading-tape-000"}, {45.0f, "heading-tape-045"}, {350.0f, "heading-tape-350"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(
        MatchesReferenceFrame(DrawAt(c.heading), std::string("tests/text/frames/") + c.name));
  }
}

// Every way of naming a heading draws as its turn within 0 to 360.
TEST_F(LcdHeadingTapeTest, HeadingsOutsideOneTurnDrawAsTheSameTurn) {
  const struct {
    float given, same;
  } cases[] = {{360.0f, 0.0f}, {-10.0f, 350.0f}, {725.0f, 5.0f},
               {-1e-7f, 0.0f}, {NAN, 0.0f},      {INFINITY, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.given);
    const DeviceBitmap expected = DrawAt(c.same);
    const DeviceBitmap drawn = DrawAt(c.given);
    EXPECT_GE(tape.GetHeading(), 0.0f);
    EXPECT_LT(tape.GetHeading(), 360.0f);
    EXPECT_EQ(0, std::memcmp(expected.pixels, drawn.pixels, sizeof drawn.pixels));
  }
}

// The tape draws only its own pixels: lit ones under it stay lit between its ticks.
TEST_F(LcdHeadingTapeTest, LeavesWhatLiesUnderItAndTheDeviceContextAlone) {
  tape.SetHeading(120.0f);
  target.FillLit();
  target.Draw(tape);
  EXPECT_EQ(160 * 43, CountLitPixels(target.Frame()));
  EXPECT_TRUE(DrawKeepsDcState(tape, target.Canvas()));
}

TEST_F(LcdHeadingTapeTest, ShutdownDeletesTheFontAndMayBeRepeated) {
  tape.Shutdown();
  tape.Shutdown();
  ASSERT_EQ(0, tape.Initialize());
  ASSERT_EQ(0, tape.Initialize()) << "a second Initialize replaces the font";
}

}  // namespace
