// The device output against the real emulator program: its image, plugging, a restart, buttons.
// The test environment brings the socket header, which must come before windows.h.
#include "tests/lcdsvc/TestEnvironment.h"

#include "output/LcdDeviceOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "controls/LcdProgressBar.h"
#include "controls/LcdTickCount.h"
#include "tests/e2e/EmulatorImage.h"
#include "tests/support/LitPixels.h"
#include "tests/tools/EmulatorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// A screen that notes every soft-button event it is given, in order.
class ButtonLogScreen : public LcdScreen {
 public:
  void OnSoftButtonDown(DWORD mask) override { log += "down " + std::to_string(mask) + ";"; }
  void OnSoftButtonUp(DWORD mask) override { log += "up " + std::to_string(mask) + ";"; }
  std::string log;
};

void PlaceBar(LcdProgressBar& bar, LcdProgressStyle style, int y, float position) {
  bar.Initialize();
  bar.SetProgressStyle(static_cast<int>(style));
  bar.SetOrigin(0, y);
  bar.SetSize(kLcdWidth, 9);
  bar.SetPos(position);
}

// Runs a real emulator process and drives the output by hand: one Cycle is one Update followed by
// one Draw, so a test decides exactly when the output may notice a change. What the emulator shows
// is read back and compared with the screen's own bitmap.
class DeviceOutputEmulatorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
    // The port is known once the emulator has started, and it must be set before output.Initialize
    // so that the output reaches this emulator.
    SetServicePort(emulator.ServicePort());
    // Two bars: a picture that depends on no font.
    PlaceBar(filled, LcdProgressStyle::Filled, 4, 50);
    PlaceBar(cursor, LcdProgressStyle::Cursor, 28, 75);
    screen.Initialize();
    screen.AddControl(&filled);
    screen.AddControl(&cursor);
    screen.SetExpiration(LcdScreen::kNeverExpires);
    ASSERT_EQ(S_OK, output.Initialize(nullptr));
    output.AddScreen(&screen);
    output.LockScreen(&screen);
  }
  void TearDown() override { output.Shutdown(); }

  void Cycle() {
    output.Update(LcdGetTickCount());
    output.Draw();
  }
  // Cycles until the emulator shows the screen, for a few seconds at most.
  bool CycleUntilShown() {
    // Reconnecting may take more than one cycle, so this polls about every 20 ms against a
    // deadline. It compares the pictures, since an open device alone does not prove that an image
    // has arrived.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      Cycle();
      DeviceBitmap image;
      if (ReadShownImage(emulator, image) && LitAlike(*screen.GetDeviceBitmap(), image)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  ::testing::AssertionResult EmulatorShowsScreen(const std::string& name) {
    DeviceBitmap image;
    if (!ReadShownImage(emulator, image)) return ::testing::AssertionFailure() << "no image";
    return SameLitPixels(*screen.GetDeviceBitmap(), image, name);
  }
  std::string Applets() const { return emulator.Control("applets"); }

  // Members are destroyed in reverse order: the output goes before the screen and bars handed over
  // by address, and the emulator goes last.
  EmulatorProcess emulator;
  LcdProgressBar filled;
  LcdProgressBar cursor;
  ButtonLogScreen screen;
  LcdDeviceOutput output;
};

TEST_F(DeviceOutputEmulatorTest, AScreenReachesTheEmulatorsImage) {
  Cycle();
  ASSERT_TRUE(output.IsOpened()) << Applets();
  // Without this check two blank pictures would agree and the comparison below would prove
  // nothing.
  EXPECT_GT(CountLitPixels(*screen.GetDeviceBitmap()), 300) << "the screen draws its bars";
  EXPECT_TRUE(EmulatorShowsScreen("e2e-device-output-screen"));
  EXPECT_NE(std::string::npos, Applets().find("name=\"My App\" priority=128 image=1 shown=1"))
      << Applets();
}

TEST_F(DeviceOutputEmulatorTest, UnplugClosesTheDeviceAndPlugOpensItOnTheSameConnection) {
  Cycle();
  ASSERT_TRUE(output.IsOpened());
  ASSERT_EQ("ok\n", emulator.Control("unplug"));
  Cycle();  // the bitmap send answers 1167
  EXPECT_FALSE(output.IsOpened());
  Cycle();  // enumerate answers 259
  EXPECT_FALSE(output.IsOpened());
  DeviceBitmap image;
  ASSERT_TRUE(ReadShownImage(emulator, image));
  EXPECT_EQ(0, CountLitPixels(image));

  ASSERT_EQ("ok\n", emulator.Control("plug"));
  Cycle();
  EXPECT_TRUE(output.IsOpened());
  EXPECT_TRUE(EmulatorShowsScreen("e2e-device-output-plugged-back"));
  // One connect but two opens show that plugging back reopened the device without a new
  // connection. The space after the number keeps "connects=1" from matching 10 or more.
  EXPECT_NE(std::string::npos, Applets().find("connects=1 ")) << Applets();
  EXPECT_NE(std::string::npos, Applets().find("opens=2 ")) << Applets();
}

TEST_F(DeviceOutputEmulatorTest, ReconnectsByItselfToARestartedEmulator) {
  Cycle();
  ASSERT_TRUE(output.IsOpened());
  emulator.Kill();
  Cycle();  // the send finds the connection broken
  EXPECT_FALSE(output.IsOpened());
  Cycle();  // nothing listens
  EXPECT_FALSE(output.IsOpened());

  // SetServicePort is not called again, so this relies on the restarted emulator listening on the
  // same port.
  ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  EXPECT_TRUE(CycleUntilShown());
  EXPECT_TRUE(output.IsOpened());
  EXPECT_TRUE(EmulatorShowsScreen("e2e-device-output-restarted"));
}

TEST_F(DeviceOutputEmulatorTest, ButtonsPressedAtTheEmulatorArriveAsDownAndUp) {
  Cycle();
  ASSERT_TRUE(output.IsOpened());
  // Button n arrives as the mask 1 << n, so button 3 gives 8. Both commands of a step are sent
  // before the one Cycle, so changes to two buttons must arrive together and in the order listed.
  const struct {
    const char* commands[2];
    const char* events;
  } kSteps[] = {
      {{"press 0", "press 1"}, "down 1;down 2;"},
      {{"release 0", nullptr}, "up 1;"},
      {{"release 1", "press 3"}, "up 2;down 8;"},
      {{"release 3", nullptr}, "up 8;"},
  };
  for (const auto& step : kSteps) {
    for (const char* command : step.commands) {
      if (command) {
        ASSERT_EQ("ok\n", emulator.Control(command)) << command;
      }
    }
    // Emptying the log first ties the events to this step's single cycle.
    screen.log.clear();
    Cycle();
    EXPECT_EQ(step.events, screen.log) << step.commands[0];
  }
  screen.log.clear();
  Cycle();
  EXPECT_EQ("", screen.log) << "no change, no event";
}

// Pressed, unplugged, released while unplugged, plugged: the release is not lost.
TEST_F(DeviceOutputEmulatorTest, AButtonHeldThroughAnUnplugIsReleased) {
  Cycle();
  ASSERT_TRUE(output.IsOpened()) << Applets();
  ASSERT_EQ("ok\n", emulator.Control("press 0"));
  Cycle();
  ASSERT_EQ("down 1;", screen.log);
  ASSERT_EQ("ok\n", emulator.Control("unplug"));
  Cycle();
  EXPECT_FALSE(output.IsOpened());
  // The emulator's button is still held here, so the up event comes from the output closing the
  // device and not from a release.
  EXPECT_EQ("down 1;up 1;", screen.log) << "released when the device went";
  ASSERT_EQ("ok\n", emulator.Control("release 0"));
  ASSERT_EQ("ok\n", emulator.Control("plug"));
  Cycle();
  Cycle();
  EXPECT_TRUE(output.IsOpened()) << Applets();
  // The log was never cleared, so this covers the whole test: after the replug there is neither a
  // second up nor a new down.
  EXPECT_EQ("down 1;up 1;", screen.log);
}

TEST_F(DeviceOutputEmulatorTest, PriorityZeroOfTheOnlyAppletLeavesTheLcdBlank) {
  // An image has to be on the LCD first, or finding it blank afterwards would mean nothing.
  ASSERT_TRUE(CycleUntilShown()) << Applets();
  output.SetScreenPriority(0);
  DeviceBitmap image;
  // Read before another Cycle, so the priority change itself must blank the LCD. The later read
  // checks that a further cycle does not bring the picture back.
  ASSERT_TRUE(ReadShownImage(emulator, image));
  EXPECT_EQ(0, CountLitPixels(image)) << "the last image must not stay";
  Cycle();
  ASSERT_TRUE(ReadShownImage(emulator, image));
  EXPECT_EQ(0, CountLitPixels(image));
}

}  // namespace
