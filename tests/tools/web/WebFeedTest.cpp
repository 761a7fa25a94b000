// The live events shared by every page: encoded again only when the picture or the state changed.
#include <gtest/gtest.h>

#include "tests/tools/TestApplet.h"
#include "tools/lcd-emulator/web/WebEvents.h"
#include "tools/lcd-emulator/web/WebFeed.h"

namespace {

TEST(WebFeed, EncodesEachChangeOnceForEveryStream) {
  EmulatorCore core;
  TestApplet applet(core, "feed");
  WebFeed feed;
  EXPECT_EQ(nullptr, feed.Frame());
  applet.Send(128, 255);
  feed.Refresh(core);
  ASSERT_NE(nullptr, feed.Frame());
  EXPECT_EQ(FrameEvent(core.ShownImage()), *feed.Frame());
  EXPECT_EQ(StateEvent(core.State()), *feed.State());

  // The same picture again, or nothing new: the very events already sent stand.
  const WebFeed::Event frame = feed.Frame();
  const WebFeed::Event state = feed.State();
  applet.Send(128, 255);
  feed.Refresh(core);
  EXPECT_EQ(frame, feed.Frame());
  // The state changed, the picture did not.
  core.PressButton(0);
  feed.Refresh(core);
  EXPECT_EQ(frame, feed.Frame());
  EXPECT_NE(state, feed.State());
  EXPECT_NE(std::string::npos, feed.State()->find("\"buttons\":1"));

  applet.Send(128, 200);
  feed.Refresh(core);
  EXPECT_NE(frame, feed.Frame());
  EXPECT_EQ(FrameEvent(core.ShownImage()), *feed.Frame());
}

}  // namespace
