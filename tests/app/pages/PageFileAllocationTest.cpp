// The run loop's pass allocates nothing with a page file's pages, as with the built-in ones:
// counted by the program's own operator new over a recorded flight on both pages.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/DecodeDatagram.h"
#include "app/LivePageFile.h"
#include "bench/AllocationCount.h"
#include "tests/app/pages/ScriptedPages.h"

namespace {

TEST(PageFileAllocation, APassAllocatesNothingWithAShippedFilesPages) {
  std::vector<TelemetryRecord> flight;
  std::istringstream lines(ReadSourceFile("tools/telemetry-sender/sample-flight.txt"));
  TelemetryRecord record;
  for (std::string line; std::getline(lines, line);) {
    DecodeDatagram(line.c_str(), record);
    flight.push_back(record);
  }
  ASSERT_FALSE(flight.empty());
  for (const char* file : {"english-imperial.toml", "tape-and-bars.toml"}) {
    ScriptedPages scripted;
    LivePageFile live(scripted.pages, std::string(FLIGHTLCD_SOURCE_DIR) + "/pages/" + file);
    live.Check();
    for (int page = 0; page < 2; ++page) {
      if (page == 1) scripted.ShowPageOne(flight.front());
      ASSERT_EQ(page, scripted.pages.GetShownPage()) << file;
      // The first passes give each text the storage it keeps.
      for (const TelemetryRecord& r : flight) scripted.Pass(r);
      uint64_t allocations = 0;
      for (const TelemetryRecord& r : flight) {
        scripted.service.ClearCalls();
        const uint64_t before = AllocationCount();
        scripted.pages.Refresh(r);
        scripted.pages.FollowButtons();
        scripted.applet.Update();
        allocations += AllocationCount() - before;
        live.Check();
      }
      EXPECT_EQ(0u, allocations) << file << ", page " << page << ", over " << flight.size()
                                 << " passes";
    }
  }
}

}  // namespace
