// The example applet of docs/framework.md over the scripted service: its page as it counts, and
// its soft button.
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
    applet.Update();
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

TEST_F(ExampleAppletTest, StartsAtZero) {
  EXPECT_EQ(0, example.GetPercent());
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

}  // namespace
