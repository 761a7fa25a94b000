// Telemetry that shows each formatting rule on the two pages, and the reference frames of those
// pages: drawn through the scripted service by the pages' tests, shown by the emulator in the
// end-to-end tests.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/TelemetryRecord.h"

inline TelemetryRecord Flight(float ias, float vvi, float asl, float agl, float hdg, float mch,
                              float tki, float rpl, float rpr, float egl, float egr) {
  TelemetryRecord r;
  r.ias = ias;
  r.vvi = vvi;
  r.asl = asl;
  r.agl = agl;
  r.hdg = hdg;
  r.mch = mch;
  r.tki = tki;
  r.rpl = rpl;
  r.rpr = rpr;
  r.egl = egl;
  r.egr = egr;
  std::strcpy(r.mod, "NAV");
  std::strcpy(r.sub, "ROUTE");
  std::strcpy(r.acs, "OFF");
  return r;
}

// Page 0 "360" "-5" "1200r" (above ground, marked) "90" "0.850" "2500";
// page 1 "8500" "8450" "612" "-12".
inline const TelemetryRecord kCruise =
    Flight(100, -5.5f, 1500, 1200, 1.57f, 0.85f, 2500, 8500.7f, 8450, 612.9f, -12);
// kCruise at 700 m above both sea and ground: "700", unmarked.
inline const TelemetryRecord kCruiseAt700 = [] {
  TelemetryRecord r = kCruise;
  r.asl = 700;
  r.agl = 700;
  return r;
}();
// Page 0 "100" "12" "850" "-90" "12.50" "WARN"; page 1 "-1234" "12345" (five-character cuts)
// "0" "900".
inline const TelemetryRecord kClimb =
    Flight(27.78f, 12.3f, 850, 850, -1.57f, 12.5f, 1999.9f, -12345, 123456, 0, 900);
// Every value cut to five characters: "-1234" "12345" "9876r" (the marker replaces the fifth
// character) "40127" "12345" "12345"; page 1 "-2147" "21474" "12345" "-1234".
inline const TelemetryRecord kLong =
    Flight(-3429.0f, 123456.0f, 123456.0f, 98765.0f, 700.0f, 123456.7f, 123456.0f, -2147483648.0f,
           2147483520.0f, 123456.0f, -12345.0f);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// What cannot be shown (not a number, infinite, beyond 32 bits): "----" for every value, on
// both pages.
inline const TelemetryRecord kUnshowable =
    Flight(kNaN, kInfinity, 0, kNaN, 4.0e7f, kNaN, -kInfinity, kNaN, -kInfinity, 3.0e9f, -3.0e9f);
// The record before any datagram: "0" "0" "0" "0" "0.000" "WARN"; page 1 "0" four times.
inline const TelemetryRecord kZeroed{};

// tests/app/pages/frames/<name>: "page0-" or "page1-" and a case, or "blank" for a page before
// its first refresh.
inline std::string PageReference(const std::string& name) {
  return "tests/app/pages/frames/" + name;
}
