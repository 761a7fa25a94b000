// The shipped page files on the LCD: the default file draws the built-in pages pixel for pixel
// over the recorded flights, and the others match their reference pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/DecodeDatagram.h"
#include "tests/app/pages/FlightPageCases.h"
#include "tests/app/pages/ScriptedPages.h"
#include "tests/support/ReferenceFrame.h"

namespace {

// Every record of a recorded flight, in order.
std::vector<TelemetryRecord> RecordedFlight(const char* name) {
  std::istringstream lines(ReadSourceFile(std::string("tools/telemetry-sender/") + name));
  std::vector<TelemetryRecord> records;
  // One record serves all lines, so a field that a line does not set keeps its value from the line
  // before.
  TelemetryRecord record;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    DecodeDatagram(line.c_str(), record);
    records.push_back(record);
  }
  return records;
}

// Both pages over the flight, page 0 then page 1, each frame after a refresh of its page.
std::vector<DeviceBitmap> Frames(const PageLayout* layout,
                                 const std::vector<TelemetryRecord>& flight) {
  // Fresh pages for each call, so two runs over the same flight start from the same state.
  ScriptedPages scripted;
  // A null layout leaves the built-in pages in use.
  if (layout) {
    EXPECT_TRUE(scripted.pages.Use(*layout));
  }
  std::vector<DeviceBitmap> frames;
  for (const TelemetryRecord& record : flight) frames.push_back(scripted.Pass(record));
  // The frames of the two switching passes are not kept, so n records give 2n frames: page 0 at 0
  // to n - 1, page 1 from n. The flight must not be empty, as front() needs a record.
  scripted.ShowPageOne(flight.front());
  for (const TelemetryRecord& record : flight) frames.push_back(scripted.Pass(record));
  return frames;
}

TEST(ShippedPages, TheDefaultFileDrawsTheBuiltInPagesOverTheRecordedFlights) {
  const PageLayout file = ShippedLayout("default.toml");
  for (const char* name : {"sample-flight.txt", "flightgear-flight.txt"}) {
    const std::vector<TelemetryRecord> flight = RecordedFlight(name);
    // Guards against a recording that was not found or hardly read, over which the comparison
    // would prove little.
    ASSERT_GT(flight.size(), 100u) << name;
    const std::vector<DeviceBitmap> builtIn = Frames(nullptr, flight);
    const std::vector<DeviceBitmap> fromFile = Frames(&file, flight);
    // The loop below uses one index for both lists, so unequal lengths must stop the test here.
    ASSERT_EQ(builtIn.size(), fromFile.size());
    size_t differing = 0;
    for (size_t i = 0; i < builtIn.size(); ++i)
      if (std::memcmp(&builtIn[i], &fromFile[i], sizeof(DeviceBitmap)) != 0) ++differing;
    EXPECT_EQ(0u, differing) << "of " << builtIn.size() << " frames of " << name;
  }
}

TEST(ShippedPages, EachShippedFileMatchesItsReferencePictures) {
  struct Case {
    const char* file;
    const char* reference;
  };
  for (const Case& c :
       {Case{"english-imperial.toml", "imperial"}, Case{"tape-and-bars.toml", "tape-and-bars"}}) {
    ScriptedPages scripted;
    // Use comes before any pass, so even the first picture is drawn from the file's layout.
    ASSERT_TRUE(scripted.pages.Use(ShippedLayout(c.file))) << c.file;
    const std::string name = c.reference;
    // Pairs hold pointers to the shared records; the names join up as in "imperial-page0-cruise".
    for (const auto& [record, shown] : {std::pair{&kCruise, "cruise"}, std::pair{&kClimb, "climb"}})
      EXPECT_TRUE(
          MatchesReferenceFrame(scripted.Pass(*record), PageReference(name + "-page0-" + shown)));
    // Switching takes two passes, whose frames are ignored; the loop after it then draws page 1
    // with each record refreshed.
    scripted.ShowPageOne(kCruise);
    for (const auto& [record, shown] : {std::pair{&kCruise, "cruise"}, std::pair{&kClimb, "climb"}})
      EXPECT_TRUE(
          MatchesReferenceFrame(scripted.Pass(*record), PageReference(name + "-page1-" + shown)));
  }
}

}  // namespace
