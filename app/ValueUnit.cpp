// The unit table: each unit's factor from the datagram's unit of its quantity.
#include "app/ValueUnit.h"

#include <iterator>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A knot is 1852 m an hour; a mile 1609.344 m; a foot 0.3048 m; a pound 0.45359237 kg.
constexpr ValueUnit kUnits[] = {
    {"kt", ValueQuantity::kSpeed, {3600, 1852, 0, true}},
    {"km/h", ValueQuantity::kSpeed, {3.6, 1, 0}},
    {"mph", ValueQuantity::kSpeed, {3600, 1609.344, 0, true}},
    {"m/s", ValueQuantity::kSpeed, {1, 1, 0}},
    {"ft", ValueQuantity::kAltitude, {10000, 3048, 0, true}},
    {"m", ValueQuantity::kAltitude, {1, 1, 0}},
    {"ft/min", ValueQuantity::kVerticalSpeed, {600000, 3048, 0, true}},
    {"m/s", ValueQuantity::kVerticalSpeed, {1, 1, 0}},
    {"kg", ValueQuantity::kMass, {1, 1, 0}},
    {"lb", ValueQuantity::kMass, {100000000, 45359237, 0, true}},
    {"°C", ValueQuantity::kTemperature, {1, 1, 0}},
    {"°F", ValueQuantity::kTemperature, {9, 5, 32, true}},
    {"deg", ValueQuantity::kAngle, {180, kPi, 0}},
    {"%", ValueQuantity::kPercent, {1, 1, 0}},
    {"none", ValueQuantity::kOther, {1, 1, 0}},
};

struct QuantityWords {
  const char* name;
  const char* units;
};
// In the order of ValueQuantity.
constexpr QuantityWords kQuantities[] = {
    {"a speed", "kt, km/h, mph, m/s or none"},
    {"an altitude", "ft, m or none"},
    {"a vertical speed", "ft/min, m/s or none"},
    {"a mass", "kg, lb or none"},
    {"a temperature", "°C, °F or none"},
    {"an angle", "deg or none"},
    {"a per cent", "% or none"},
    {"a number without a unit", "none"},
};
static_assert(std::size(kQuantities) == static_cast<std::size_t>(ValueQuantity::kOther) + 1);

}  // namespace

const ValueUnit* FindValueUnit(std::string_view name, ValueQuantity quantity) {
  for (const ValueUnit& unit : kUnits) {
    const bool fits = unit.quantity == quantity || unit.quantity == ValueQuantity::kOther;
    if (fits && name == unit.name) return &unit;
  }
  return nullptr;
}

const char* ValueUnitNames(ValueQuantity quantity) {
  return kQuantities[static_cast<int>(quantity)].units;
}

const char* ValueQuantityName(ValueQuantity quantity) {
  return kQuantities[static_cast<int>(quantity)].name;
}

double ConvertValue(const ValueConversion& conversion, float value) {
  const double scaled = static_cast<double>(value) * conversion.multiply / conversion.divide;
  // Adding a zero offset would turn -0 into 0, which "%f" shows differently.
  return conversion.offset == 0 ? scaled : scaled + conversion.offset;
}
