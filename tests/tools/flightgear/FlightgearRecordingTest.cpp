// The shipped FlightGear recording: every line a whole datagram from the protocol file, and a
// flight that climbs and turns, as its documentation says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/DecodeDatagram.h"
#include "app/TelemetryReceiver.h"

namespace {

constexpr double kPi = 3.14159265358979;

TEST(FlightgearRecordingTest, IsMinutesOfAFlightGearFlightThatClimbsAndTurns) {
  std::ifstream file(FLIGHTLCD_FLIGHTGEAR_FLIGHT, std::ios::binary);
  ASSERT_TRUE(file) << FLIGHTLCD_FLIGHTGEAR_FLIGHT;
  std::vector<TelemetryRecord> records;
  for (std::string line; std::getline(file, line);) {
    line += '\n';
    ASSERT_LE(line.size(), static_cast<std::size_t>(TelemetryReceiver::kLargestDatagram));
    records.emplace_back();
    ASSERT_EQ(DecodeDatagram(line.c_str(), records.back()), kTelemetryFieldCount) << line;
    ASSERT_STREQ(records.back().mod, "FG") << line;
  }
  // Recorded at 5 datagrams a second: minutes of flight.
  ASSERT_GE(records.size(), 5u * 150);
  float lowest = records.front().asl, highest = lowest;
  double turned = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    lowest = std::min(lowest, records[i].asl);
    highest = std::max(highest, records[i].asl);
    // Heading changes the short way round, so that passing north counts as the turn it is.
    double step = records[i].hdg - records[i - 1].hdg;
    step = std::remainder(step, 2 * kPi);
    turned += std::fabs(step);
  }
  EXPECT_GT(highest - lowest, 100) << "metres climbed";
  EXPECT_GT(turned, kPi / 2) << "radians turned";
  EXPECT_GT(records.back().ias, 20) << "still flying at the end";
}

}  // namespace
