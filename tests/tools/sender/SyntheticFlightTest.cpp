// The synthetic flight over its whole length: plausible values, smooth changes, every phase.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/DecodeDatagram.h"
#include "app/TelemetryReceiver.h"
#include "app/ValueFormat.h"
#include "tools/telemetry-sender/DatagramWriter.h"
#include "tools/telemetry-sender/SyntheticFlight.h"

namespace {

// The tests sample the flight every quarter second, and index i of a sampled flight stands for i *
// kStep seconds. The step limits in kRanges hold per sample, so a change here means scaling them
// too: 10 m of altitude per step allows 40 m/s.
constexpr double kStep = 0.25;
constexpr double kTwoPi = 6.283185307179586;

std::vector<TelemetryRecord> WholeFlight() {
  std::vector<TelemetryRecord> flight;
  // 0.25 is exact in binary, so t gathers no rounding error and <= takes in the last instant when
  // the length is a whole number of steps.
  for (double t = 0; t <= kSyntheticFlightSeconds; t += kStep)
    flight.push_back(SyntheticFlightAt(t));
  return flight;
}

struct Range {
  const char* key;
  // A pointer to member lets one loop check every listed field; only float fields fit.
  float TelemetryRecord::*member;
  double lowest;
  double highest;
  double largestStep;  // the most it may change in one step
};

// Units as the applet assumes them: m, m/s, rad, kg, % RPM, °C.
constexpr Range kRanges[] = {
    {"asl", &TelemetryRecord::asl, 0, 3500, 10},
    {"agl", &TelemetryRecord::agl, 0, 3500, 10},
    {"vvi", &TelemetryRecord::vvi, -35, 35, 1},
    {"ias", &TelemetryRecord::ias, 0, 140, 1},
    {"tas", &TelemetryRecord::tas, 0, 170, 1},
    {"mch", &TelemetryRecord::mch, 0, 0.6, 0.005},
    {"hdg", &TelemetryRecord::hdg, 0, kTwoPi, 0.04},
    {"bnk", &TelemetryRecord::bnk, -1.0, 1.0, 0.05},
    {"pit", &TelemetryRecord::pit, -0.35, 0.35, 0.05},
    {"aoa", &TelemetryRecord::aoa, 0, 15, 1},
    {"glo", &TelemetryRecord::glo, 1, 2, 0.05},
    {"tki", &TelemetryRecord::tki, 1500, 3000, 1},
    {"flw", &TelemetryRecord::flw, 0.2, 2, 0.1},
    {"rpl", &TelemetryRecord::rpl, 55, 102, 3},
    {"rpr", &TelemetryRecord::rpr, 55, 102, 3},
    {"egl", &TelemetryRecord::egl, 350, 850, 30},
    {"egr", &TelemetryRecord::egr, 350, 850, 30},
};

TEST(SyntheticFlight, EveryValueStaysPlausibleAndChangesSmoothly) {
  std::vector<TelemetryRecord> flight = WholeFlight();
  for (const Range& range : kRanges) {
    for (std::size_t i = 0; i < flight.size(); ++i) {
      double value = flight[i].*range.member;
      double t = static_cast<double>(i) * kStep;
      // Put as what must hold, so that a NaN, which compares false with everything, fails too.
      ASSERT_TRUE(value >= range.lowest && value <= range.highest)
          << range.key << " = " << value << " at " << t << " s";
      if (i == 0) continue;
      // Heading needs the shorter way round: from 6.27 to 0.01 the plain difference is 6.26, but 2
      // pi less that is about 0.023, within the 0.04 allowed.
      double step = std::fabs(value - flight[i - 1].*range.member);
      // The heading may wrap from 2 pi to 0.
      if (range.member == &TelemetryRecord::hdg) step = std::fmin(step, kTwoPi - step);
      ASSERT_LE(step, range.largestStep) << range.key << " jumps at " << t << " s";
    }
  }
}

TEST(SyntheticFlight, VerticalSpeedIsTheRateOfAltitude) {
  // Both ends are left out because times beyond the flight give its end values, which would
  // flatten the slope there.
  for (double t = kStep; t < kSyntheticFlightSeconds; t += kStep) {
    // A central difference over half a second: a rise of 7.5 m between the two neighbours gives 15
    // m/s.
    double slope =
        (SyntheticFlightAt(t + kStep).asl - SyntheticFlightAt(t - kStep).asl) / (2 * kStep);
    ASSERT_NEAR(SyntheticFlightAt(t).vvi, slope, 0.05) << "at " << t << " s";
  }
}

TEST(SyntheticFlight, GroundIsNeverAboveTheAircraft) {
  for (const TelemetryRecord& r : WholeFlight()) ASSERT_LE(r.agl, r.asl);
}

TEST(SyntheticFlight, FuelOnlyFallsAndRunsLowNearTheEnd) {
  std::vector<TelemetryRecord> flight = WholeFlight();
  ValueText text;
  FormatFuel(flight.front().tki, text);
  EXPECT_STRNE(text, "WARN");
  FormatFuel(flight.back().tki, text);
  EXPECT_STREQ(text, "WARN");
  // The size stands for "not found yet", so only the first sample under 2000 is recorded.
  std::size_t firstWarning = flight.size();
  for (std::size_t i = 1; i < flight.size(); ++i) {
    // Strictly less: fuel must fall in every single step, standing on the ground included.
    ASSERT_LT(flight[i].tki, flight[i - 1].tki) << "at " << static_cast<double>(i) * kStep << " s";
    if (firstWarning == flight.size() && flight[i].tki < 2000) firstWarning = i;
  }
  // The low reading must not come too early: in a flight of 600 s, only after 360 s.
  EXPECT_GT(static_cast<double>(firstWarning) * kStep, kSyntheticFlightSeconds * 0.6);
}

// The moments of the flight in order: each phase is found after the one before.
TEST(SyntheticFlight, FliesEveryPhaseInOrder) {
  struct Phase {
    const char* name;
    bool (*is)(const TelemetryRecord&);
  };
  // Order matters here. Taxi and taxi-in have the same condition and differ only by their place in
  // the list.
  const Phase phases[] = {
      {"taxi", [](const TelemetryRecord& r) { return r.agl == 0 && r.ias > 3 && r.ias < 12; }},
      {"take-off roll", [](const TelemetryRecord& r) { return r.agl == 0 && r.ias > 60; }},
      {"climb", [](const TelemetryRecord& r) { return r.vvi > 15 && r.lnd == 0; }},
      {"cruise over the sea",
       [](const TelemetryRecord& r) { return r.agl == r.asl && r.asl > 2900; }},
      {"turn", [](const TelemetryRecord& r) { return std::fabs(r.bnk) > 0.5 && r.vvi == 0; }},
      {"descent", [](const TelemetryRecord& r) { return r.vvi < -15; }},
      {"landing gear down", [](const TelemetryRecord& r) { return r.lnd == 1 && r.agl > 100; }},
      {"roll-out", [](const TelemetryRecord& r) { return r.agl == 0 && r.ias > 50 && r.brk == 1; }},
      {"taxi-in", [](const TelemetryRecord& r) { return r.agl == 0 && r.ias > 3 && r.ias < 12; }},
  };
  std::vector<TelemetryRecord> flight = WholeFlight();
  // The index carries over from phase to phase and never goes back. It stays on the matching
  // sample, so one sample may serve two neighbouring phases, such as descent and landing gear
  // down.
  std::size_t i = 0;
  for (const Phase& phase : phases) {
    while (i < flight.size() && !phase.is(flight[i])) ++i;
    ASSERT_LT(i, flight.size()) << "no " << phase.name;
  }
  EXPECT_EQ(flight.front().ias, 0);
  EXPECT_EQ(flight.back().ias, 0);
  EXPECT_EQ(flight.back().agl, 0);
}

TEST(SyntheticFlight, HeadingCrossesNorth) {
  bool wrapped = false;
  std::vector<TelemetryRecord> flight = WholeFlight();
  for (std::size_t i = 1; i < flight.size(); ++i) {
    // Only neighbouring samples count, and only a turn to the right through north: from above 6
    // rad (about 344 degrees) to below 0.3 (about 17 degrees).
    wrapped = wrapped || (flight[i - 1].hdg > 6 && flight[i].hdg < 0.3);
  }
  EXPECT_TRUE(wrapped);
}

TEST(SyntheticFlight, TimesOutsideTheFlightGiveItsEnds) {
  // Comparing the written datagrams compares every field they carry at once.
  EXPECT_EQ(WriteDatagram(SyntheticFlightAt(-5)), WriteDatagram(SyntheticFlightAt(0)));
  EXPECT_EQ(WriteDatagram(SyntheticFlightAt(1e9)),
            WriteDatagram(SyntheticFlightAt(kSyntheticFlightSeconds)));
}

TEST(SyntheticFlight, EveryDatagramIsWellFormedAndFitsTheReceiver) {
  for (const TelemetryRecord& r : WholeFlight()) {
    for (const char* text : {r.mod, r.sub, r.acs}) {
      ASSERT_GT(std::strlen(text), 0u);
      // strcspn stops at the first separator or blank, so it equals the length only when the text
      // has none: "A B" would give 1 against 3.
      ASSERT_EQ(std::strcspn(text, " \t\r\n;"), std::strlen(text)) << text;
    }
    std::string datagram = WriteDatagram(r);
    ASSERT_LE(datagram.size(), static_cast<std::size_t>(TelemetryReceiver::kLargestDatagram));
    TelemetryRecord decoded;
    ASSERT_EQ(DecodeDatagram(datagram.c_str(), decoded), kTelemetryFieldCount) << datagram;
  }
}

}  // namespace
