// The units a shown value can be given in, each a conversion from the datagram's own unit.
#pragma once

#include <string_view>

// What a datagram number measures, which decides the units it can be shown in.
enum class ValueQuantity {
  kSpeed,          // m/s
  kAltitude,       // m, altitude and height
  kVerticalSpeed,  // m/s
  kMass,           // kg
  kTemperature,    // degrees Celsius
  kAngle,          // radians
  kPercent,        // per cent
  kOther,          // any other number: shown as sent
};

// shown = value x multiply / divide + offset, in double precision. Kept as a ratio so that the
// factors of the definitions stay exact (1 ft is 3048/10000 m).
struct ValueConversion {
  double multiply = 1;
  double divide = 1;
  double offset = 0;
  // A whole number is taken after the float's own error is allowed for: 500 ft/min is sent as
  // 2.54 m/s, which a float holds as 2.5399999, and shows as 500, not 499. The built-in pages'
  // units do not, so that they show what they always have.
  bool settles = false;
};

struct ValueUnit {
  const char* name;
  // kOther: "none", which fits every field.
  ValueQuantity quantity;
  ValueConversion conversion;
};

// The unit of that name for a number of that quantity, or null; "none" fits every quantity.
const ValueUnit* FindValueUnit(std::string_view name, ValueQuantity quantity);
// The names of the units a quantity can be shown in, "none" last, for messages: "kt, km/h, ...".
const char* ValueUnitNames(ValueQuantity quantity);
// What the quantity is, in a few words for messages: "a speed".
const char* ValueQuantityName(ValueQuantity quantity);
// Applies the conversion to a datagram value.
double ConvertValue(const ValueConversion& conversion, float value);
