// The page that stands in for the flight pages while the telemetry port is taken.
#include "app/PortTakenPage.h"

#include <gtest/gtest.h>

#include "app/FlightPages.h"
#include "lcdsvc/LcdScriptedService.h"
#include "tests/app/pages/FlightPageCases.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/TestClock.h"

namespace {

TEST(PortTakenPageTest, ShowsFromTheFirstUpdateAndGivesWayToPageZero) {
  TestClock clock;
  LcdScriptedService service;
  service.Install();
  LcdApplet applet;
  ASSERT_EQ(S_OK, applet.Initialize(L"flight", FALSE, FALSE, nullptr, 160, 43));
  FlightPages pages(applet);
  pages.Build();
  PortTakenPage notice(applet);
  // Built after the two flight pages, the notice is the third page; the update below shows it
  // without any SelectPage.
  notice.Build();
  applet.Update();
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), PageReference("port-taken")));
  EXPECT_EQ(3, applet.GetPageCount());

  notice.Remove();
  EXPECT_EQ(2, applet.GetPageCount());
  // Page 0 is selected explicitly once the notice is gone. No Refresh has been made, so it matches
  // the reference without values.
  applet.SelectPage(0);
  applet.Update();
  EXPECT_TRUE(MatchesReferenceFrame(*service.LastBitmap(), PageReference("page0-blank")));
}

}  // namespace
