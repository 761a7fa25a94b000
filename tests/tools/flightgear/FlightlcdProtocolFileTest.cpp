// The project's FlightGear protocol file: the line it makes from known property values decodes
// into every field of the telemetry record, in the applet's units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "app/DecodeDatagram.h"
#include "tools/flightgear/GenericProtocol.h"
#include "tools/flightgear/ProtocolCheck.h"

namespace {

// A property, a value of it in FlightGear's units, and the field it must arrive in, in the
// applet's units. Every value differs from the others, so that two swapped chunks show.
struct Mapping {
  const char* key;
  const char* property;
  double value;
  double expected;
};
const Mapping kMappings[] = {
    {"asl", "/position/altitude-ft", 10000, 3048},
    {"agl", "/position/altitude-agl-ft", 8000, 2438.4},
    {"mbr", "/instrumentation/altimeter/setting-hpa", 1013.25, 1013.25},
    {"vvi", "/velocities/vertical-speed-fps", -10, -3.048},
    {"aoa", "/orientation/alpha-deg", 4.5, 4.5},
    {"pit", "/orientation/pitch-deg", 90, 1.5707963},
    {"bnk", "/orientation/roll-deg", -30, -0.5235988},
    {"mch", "/velocities/mach", 0.25, 0.25},
    {"ias", "/velocities/airspeed-kt", 100, 51.444444},
    {"tas", "/fdm/jsbsim/velocities/vtrue-kts", 120, 61.733333},
    {"glo", "/accelerations/pilot-g", 1.5, 1.5},
    {"tki", "/consumables/fuel/total-fuel-kg", 2500, 2500},
    {"flw", "/engines/engine[0]/fuel-flow_pph", 36, 0.0045359237},
    {"rpl", "/engines/engine[0]/rpm", 2700, 100},
    {"rpr", "/engines/engine[1]/rpm", 1350, 50},
    {"egl", "/engines/engine[0]/egt-degf", 1400, 760},
    {"egr", "/engines/engine[1]/egt-degf", 212, 100},
    {"lnd", "/gear/gear[0]/position-norm", 1, 1},
    {"brk", "/controls/gear/brake-left", 0.75, 0.75},
    {"oil", "/engines/engine[0]/oil-pressure-psi", 60, 4.1368544},
    {"hdg", "/orientation/heading-deg", 180, 3.1415927},
};
// Sent as 0: the format fixes no meaning for them, or FlightGear has no counterpart.
const char* const kConstantZero[] = {"bal", "yaw", "rpi", "rbk", "ras", "noz", "tke", "epu", "chf",
                                     "flr", "loc", "gds", "crs", "rmi", "dis", "bea", "ded"};

const TelemetryField& FieldOf(const std::string& key) {
  for (const TelemetryField& field : kTelemetryFields) {
    if (key == field.key) return field;
  }
  ADD_FAILURE() << "no field " << key;
  return kTelemetryFields[0];
}

class FlightlcdProtocolFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(protocol.Load(FLIGHTLCD_PROTOCOL_FILE, error)) << error;
  }
  GenericProtocol protocol;
};

TEST_F(FlightlcdProtocolFileTest, ItsLineDecodesIntoEveryFieldInTheAppletsUnits) {
  PropertyValues values;
  for (const Mapping& m : kMappings) values.numbers[m.property] = m.value;
  const std::string line = protocol.Line(values);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, ended by a newline: " << line;
  EXPECT_LT(line.size(), 1515u) << "longer than the receiver takes";

  TelemetryRecord record;
  ASSERT_EQ(DecodeDatagram(line.c_str(), record), kTelemetryFieldCount) << line;
  for (const Mapping& m : kMappings) {
    const float decoded = record.*FieldOf(m.key).number;
    EXPECT_NEAR(decoded, m.expected, 1e-5 * std::max(1.0, std::fabs(m.expected)))
        << m.key << " from " << m.property << " = " << m.value;
  }
  for (const char* key : kConstantZero) EXPECT_EQ(record.*FieldOf(key).number, 0.0f) << key;
  EXPECT_STREQ(record.mod, "FG");
  EXPECT_STREQ(record.sub, "GENERIC");
  EXPECT_STREQ(record.acs, "NONE");
}

TEST_F(FlightlcdProtocolFileTest, ReadsOnlyTheMappedPropertiesOncePerField) {
  std::set<std::string> mapped;
  for (const Mapping& m : kMappings) mapped.insert(m.property);
  ASSERT_EQ(protocol.Chunks().size(), static_cast<std::size_t>(kTelemetryFieldCount));
  for (std::size_t i = 0; i < protocol.Chunks().size(); ++i) {
    const GenericProtocol::Chunk& chunk = protocol.Chunks()[i];
    EXPECT_EQ(chunk.name, kTelemetryFields[i].key) << "chunk at line " << chunk.line;
    if (!chunk.node.empty()) {
      EXPECT_EQ(mapped.erase(chunk.node), 1u) << chunk.node << " at line " << chunk.line;
    }
  }
  EXPECT_TRUE(mapped.empty()) << mapped.size() << " properties in no chunk, first "
                              << (mapped.empty() ? "" : *mapped.begin());
}

// Before the flight model runs, FlightGear sends its properties at 0; the applet must still get
// a whole datagram then.
TEST_F(FlightlcdProtocolFileTest, PassesTheCheckWithEveryPropertyAtZero) {
  EXPECT_TRUE(protocol.Preamble().empty()) << "a preamble goes out once, not with each line";
  std::string line, error;
  ASSERT_TRUE(CheckProtocolFile(FLIGHTLCD_PROTOCOL_FILE, line, error)) << error;
  EXPECT_EQ(line.rfind("src=export.lua;asl=0.000000;agl=0.000000;", 0), 0u) << line;
}

}  // namespace
