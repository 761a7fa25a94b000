// The example applet of docs/framework.md over the scripted service: its pages as it counts, and
// its soft buttons.
#include "tools/example-applet/ExampleApplet.h"

#include <gtest/gtest.h>

#include "lcdsvc/LcdScriptedService.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestClock.h"

namespace {

const char kFrames[] = "tests/tools/example-applet/frames/";

class ExampleAppletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.Install();
    ASSERT_EQ(S_OK, applet.Initialize(L"Example applet", FALSE, FALSE, nullptr, 160, 43));
    example.Build();
  }
  // One pass, with the buttons as the service reports them to this pass's read.
  const DeviceBitmap& Pass(uint32_t buttons = 0) {
    service.SetButtons(buttons);
    example.Pass();
    return *service.LastBitmap();
  }

  TestClock clock;
  LcdScriptedService service;
  LcdApplet applet;
  ExampleApplet example{applet};
};

// Build makes the first Update with page 0 selected, so page 0 is shown although page 1 was made
// and filled after it, and stays shown through the passes, which select each page in turn.
TEST_F(ExampleAppletTest, StartsAtZeroOnPageZero) {
  EXPECT_EQ(0, example.GetPercent());
  EXPECT_EQ(0, example.GetShownPage());
  ASSERT_NE(nullptr, service.LastBitmap()) << "Build makes the first Update";
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), std::string(kFrames) + "start"));
}

TEST_F(ExampleAppletTest, CountsUpToAHundredAndHolds) {
  for (int pass = 1; pass <= 7; ++pass) Pass();
  EXPECT_EQ(35, example.GetPercent());
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), std::string(kFrames) + "at-35"));
  for (int pass = 8; pass <= 30; ++pass) Pass();
  EXPECT_EQ(100, example.GetPercent());
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), std::string(kFrames) + "full"));
}

TEST_F(ExampleAppletTest, SoftButtonZeroStartsTheCountAgainOnThePassAfterItsRead) {
  for (int pass = 0; pass < 4; ++pass) Pass();
  Pass(kSoftButton0);
  EXPECT_EQ(25, example.GetPercent()) << "this pass's Update read the press";
  Pass(kSoftButton0);
  EXPECT_EQ(0, example.GetPercent());
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), std::string(kFrames) + "start"));
  Pass(kSoftButton0);
  EXPECT_EQ(5, example.GetPercent()) << "a button held counts once";
}

// Each press of soft button 1 shows the other page, which has counted on while it was hidden.
TEST_F(ExampleAppletTest, SoftButtonOneShowsTheOtherPage) {
  for (int pass = 0; pass < 3; ++pass) Pass();
  Pass(kSoftButton1);
  EXPECT_EQ(0, example.GetShownPage()) << "this pass's Update read the press";
  Pass(kSoftButton1);
  EXPECT_EQ(1, example.GetShownPage());
  EXPECT_EQ(25, example.GetPercent());
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), std::string(kFrames) + "page1-at-25"));
  Pass(kSoftButton1);
  EXPECT_EQ(1, example.GetShownPage()) << "a button held switches once";
  Pass();
  Pass(kSoftButton1);
  Pass();
  EXPECT_EQ(0, example.GetShownPage());
  EXPECT_EQ(45, example.GetPercent());
}

// A page added after the two of Build joins the round: soft button 1 shows each page in turn and
// page 0 after the last.
TEST_F(ExampleAppletTest, SoftButtonOneShowsEveryPageInTurn) {
  ASSERT_EQ(3, applet.AddPage());
  for (const int expected : {1, 2, 0, 1}) {
    Pass(kSoftButton1);
    Pass();
    EXPECT_EQ(expected, example.GetShownPage());
  }
}

}  // namespace
