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

}  // namespace

const ValueUnit* FindValueUnit(std::string_view name, ValueQuantity quantity) {
  for (const ValueUnit& unit : kUnits) {
    const bool fits = unit.quantity == quantity || unit.quantity == ValueQuantity::kOther;
    if (fits && name == unit.name) return &unit;
  }
  return nullptr;
}

const char* ValueUnitNames(ValueQuantity quantity) {
  switch (quantity) {
    case ValueQuantity::kSpeed:
      return "kt, km/h, mph, m/s or none";
    case ValueQuantity::kAltitude:
      return "ft, m or none";
    case ValueQuantity::kVerticalSpeed:
      return "ft/min, m/s or none";
    case ValueQuantity::kMass:
      return "kg, lb or none";
    case ValueQuantity::kTemperature:
      return "°C, °F or none";
    case ValueQuantity::kAngle:
      return "deg or none";
    case ValueQuantity::kPercent:
      return "% or none";
    case ValueQuantity::kOther:
      break;
  }
  return "none";
}

const char* ValueQuantityName(ValueQuantity quantity) {
  switch (quantity) {
    case ValueQuantity::kSpeed:
      return "a speed";
    case ValueQuantity::kAltitude:
      return "an altitude";
    case ValueQuantity::kVerticalSpeed:
      return "a vertical speed";
    case ValueQuantity::kMass:
      return "a mass";
    case ValueQuantity::kTemperature:
      return "a temperature";
    case ValueQuantity::kAngle:
      return "an angle";
    case ValueQuantity::kPercent:
      return "a per cent";
    case ValueQuantity::kOther:
      break;
  }
  return "a number without a unit";
}

double ConvertValue(const ValueConversion& conversion, float value) {
  const double scaled = static_cast<double>(value) * conversion.multiply / conversion.divide;
  // Adding a zero offset would turn -0 into 0, which "%f" shows differently.
  return conversion.offset == 0 ? scaled : scaled + conversion.offset;
}
