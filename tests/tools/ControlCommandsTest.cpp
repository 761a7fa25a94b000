// The control interface's commands and their answers.
#include "tools/lcd-emulator/control/ControlCommands.h"

#include <gtest/gtest.h>

namespace {

class ControlCommandsTest : public testing::Test {
 protected:
  // Leaves one applet connected and opened with one image at priority 128, which the expected
  // counters below rely on. The name holds a quote and an escape character for the escaping test.
  // A fatal failure here skips the test body.
  void SetUp() override {
    ASSERT_EQ(kLcdSuccess, core.Connect("demo \"one\"\x1b", nullptr, applet));
    ASSERT_EQ(kLcdSuccess, core.Open(applet, 0, device));
    DeviceBitmap image{};
    image.format = kDeviceBitmapFormat;
    image.pixels[0] = 255;
    // The first and last pixels get different values, 255 and 129, and both must show as lit.
    image.pixels[kLcdPixelCount - 1] = 129;
    ASSERT_EQ(kLcdSuccess, core.UpdateBitmap(applet, device, image, 128));
  }
  // Declared before the recorder and the commands, which take a reference to it: members are built
  // in this order and destroyed in reverse.
  EmulatorCore core;
  bool quit = false;
  ReelRecorder reels{core};
  ControlCommands commands{core, nullptr, reels, [this] { quit = true; }};
  int32_t applet = -1;
  int32_t device = -1;
};

TEST_F(ControlCommandsTest, AnswersEachCommand) {
  const struct {
    const char* command;
    const char* answer;
  } cases[] = {
      {"state", "plugged=1 buttons=0 shown=1 applets=1\nok\n"},
      {"press 2", "ok\n"},
      {"state", "plugged=1 buttons=4 shown=1 applets=1\nok\n"},
      {"release 2", "ok\n"},
      {"tap 0", "ok\n"},
      {"state", "plugged=1 buttons=1 shown=1 applets=1\nok\n"},
      {"unplug", "ok\n"},
      {"state", "plugged=0 buttons=1 shown=-1 applets=1\nok\n"},
      {"plug", "ok\n"},
      {"cycle", "ok\n"},
      {"fail 2 1167 update", "ok\n"},
      {"fail 1 259", "ok\n"},
      {"snapshot", "error no snapshot directory (start with --snapshot-dir)\n"},
      {"drop 9", "error no applet 9\n"},
      {"press 4", "error usage: press 0-3\n"},
      {"press", "error usage: press 0-3\n"},
      {"fail 0 1167",
       "error usage: fail COUNT STATUS [connect|enumerate|open|close|read|update|foreground]\n"},
      {"fail 1 1167 paint",
       "error usage: fail COUNT STATUS [connect|enumerate|open|close|read|update|foreground]\n"},
      {"fail 1 99999999999",
       "error usage: fail COUNT STATUS [connect|enumerate|open|close|read|update|foreground]\n"},
      {"", "error empty command\n"},
      {"launch", "error unknown command (try help)\n"},
      {"state now", "error usage: state alone, with nothing after it\n"},
      {"quit 1", "error usage: quit alone, with nothing after it\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, commands.Execute(c.command)) << c.command;
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  EXPECT_EQ(kLcdDeviceNotConnected, core.UpdateBitmap(applet, device, image, 128));
}

TEST_F(ControlCommandsTest, AppletsAreListedWithTheirNamesEscaped) {
  // The quotes and the escape character come back as \" and \x1b, so the name stays on one line.
  // The counters reflect the setup: it connected, opened and sent one frame, but never enumerated.
  EXPECT_EQ(
      "applet id=1 name=\"demo \\\"one\\\"\\x1b\" priority=128 image=1 shown=1 devices=1 "
      "connects=1 "
      "frames=1 reads=0 enumerates=0 opens=1 closes=0 foreground=0 faults=0\nok\n",
      commands.Execute("applets"));
}

TEST_F(ControlCommandsTest, ImageIsFortyThreeRowsOfHashesAndDots) {
  const std::string answer = commands.Execute("image");
  // Each row is 160 characters and a line break, so 43 * 161 = 6923, and the closing ok line adds
  // 3. It is fatal because the lines below index into the answer.
  ASSERT_EQ(43u * 161u + 3u, answer.size());
  EXPECT_EQ('#', answer[0]);
  EXPECT_EQ('.', answer[1]);
  // Row 42, column 159: the pixel set to 129.
  EXPECT_EQ('#', answer[42 * 161 + 159]);
  EXPECT_EQ("ok\n", answer.substr(answer.size() - 3));
}

TEST_F(ControlCommandsTest, StallAndResume) {
  EXPECT_EQ("ok\n", commands.Execute("stall"));
  EXPECT_TRUE(core.IsStalled());
  EXPECT_EQ("ok\n", commands.Execute("stall"));
  EXPECT_EQ("ok\n", commands.Execute("resume"));
  EXPECT_FALSE(core.IsStalled());
  EXPECT_EQ("error usage: stall alone, with nothing after it\n", commands.Execute("stall 5"));
  EXPECT_FALSE(core.IsStalled());
}

TEST_F(ControlCommandsTest, DropAndQuit) {
  EXPECT_EQ("ok\n", commands.Execute("drop 1"));
  EXPECT_EQ("plugged=1 buttons=0 shown=-1 applets=0\nok\n", commands.Execute("state"));
  EXPECT_FALSE(quit);
  // The callback of this fixture only sets a flag, so the command still returns its answer.
  EXPECT_EQ("ok\n", commands.Execute("quit"));
  EXPECT_TRUE(quit);
}

}  // namespace
