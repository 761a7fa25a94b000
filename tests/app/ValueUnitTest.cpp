// The unit table against known conversions from the datagram's own units.
#include "app/ValueUnit.h"

#include <gtest/gtest.h>

#include "app/ValueFormat.h"

namespace {

struct Conversion {
  const char* unit;
  ValueQuantity quantity;
  // In the datagram's unit for the quantity: metres per second, metres, kilograms, degrees Celsius
  // or radians.
  float sent;
  const char* shown;
};

TEST(ValueUnit, KnownConversionsShowTheirWholeNumbers) {
  const Conversion cases[] = {
      {"kt", ValueQuantity::kSpeed, 128.611111f, "250"},
      {"km/h", ValueQuantity::kSpeed, 100.0f, "360"},
      {"mph", ValueQuantity::kSpeed, 44.704f, "100"},
      {"ft", ValueQuantity::kAltitude, 3048.0f, "10000"},
      {"ft/min", ValueQuantity::kVerticalSpeed, 2.54f, "500"},
      {"lb", ValueQuantity::kMass, 453.59237f, "1000"},
      {"°F", ValueQuantity::kTemperature, 37.7778f, "100"},
      {"°F", ValueQuantity::kTemperature, -40.0f, "-40"},
      {"deg", ValueQuantity::kAngle, 3.14159265f, "180"},
      {"%", ValueQuantity::kPercent, 87.5f, "87"},
      {"none", ValueQuantity::kOther, 1013.25f, "1013"},
      {"none", ValueQuantity::kSpeed, 51.4f, "51"},
  };
  for (const Conversion& c : cases) {
    const ValueUnit* unit = FindValueUnit(c.unit, c.quantity);
    // Ends the test on a missing entry, because unit is dereferenced below.
    ASSERT_NE(nullptr, unit) << c.unit;
    ValueRule rule;
    rule.conversion = unit->conversion;
    ValueText text;
    // The rule is the default one but for its conversion. The value is passed as both heights, so
    // they are equal.
    FormatValue(rule, c.sent, c.sent, text);
    EXPECT_STREQ(c.shown, text) << c.sent << " in " << c.unit;
  }
}

// A lookup must match both the name, case included, and the quantity; a name known for another
// quantity gives null.
TEST(ValueUnit, AUnitFitsOnlyItsOwnQuantity) {
  EXPECT_EQ(nullptr, FindValueUnit("ft", ValueQuantity::kSpeed));
  EXPECT_EQ(nullptr, FindValueUnit("kt", ValueQuantity::kOther));
  EXPECT_EQ(nullptr, FindValueUnit("KT", ValueQuantity::kSpeed));
  // m/s is both a speed and a vertical speed.
  EXPECT_NE(nullptr, FindValueUnit("m/s", ValueQuantity::kSpeed));
  EXPECT_NE(nullptr, FindValueUnit("m/s", ValueQuantity::kVerticalSpeed));
}

}  // namespace
