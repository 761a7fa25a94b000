// The texts of the shown flight values: at most five characters each, as the LCD pages show them.
#pragma once

#include <cstddef>

// Five characters and the NUL; a value that cannot be shown becomes kInvalidValueText.
constexpr std::size_t kValueTextSize = 6;
using ValueText = char[kValueTextSize];
using WideValueText = wchar_t[kValueTextSize];
constexpr char kInvalidValueText[] = "----";

// Speed in km/h from the indicated airspeed in m/s.
void FormatSpeed(float ias, ValueText& text);
// A value shown as its whole part: vertical speed, engine RPM, engine temperature.
void FormatWhole(float value, ValueText& text);
// Altitude above sea level when both agree, else above ground marked with "r" as fifth character.
void FormatAltitude(float asl, float agl, ValueText& text);
// Heading in degrees from radians.
void FormatHeading(float hdg, ValueText& text);
// Mach number with its decimals.
void FormatMach(float mch, ValueText& text);
// Fuel in kg, or "WARN" below 2000.
void FormatFuel(float tki, ValueText& text);

// The same text as wide characters, for SetText.
void WidenValueText(const ValueText& text, WideValueText& wide);
