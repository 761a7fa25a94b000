// A made-up flight from taxi-out to taxi-in, as the telemetry record at any moment of it.
#pragma once

#include "app/TelemetryRecord.h"

// Taxi, take-off, climb, cruise with turns over the sea, descent, landing and taxi-in.
constexpr double kSyntheticFlightSeconds = 570.0;

// The record `seconds` into the flight (clamped to the flight), in the export script's units:
// metres, metres per second, radians, kilograms, per cent of engine RPM, degrees Celsius.
TelemetryRecord SyntheticFlightAt(double seconds);
