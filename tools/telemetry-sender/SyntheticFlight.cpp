// The synthetic flight: eased tracks between key moments, and the values that follow from them.
#include "tools/telemetry-sender/SyntheticFlight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

struct Key {
  double seconds;
  double value;
};

// A value eased from key to key, so that it and its rate of change are continuous and the rate
// is zero at every key; constant before the first key and after the last.
class Track {
 public:
  template <std::size_t N>
  constexpr Track(const Key (&keys)[N]) : keys_(keys), count_(N) {}

  double Value(double t) const {
    Segment s = Find(t);
    return s.from.value + s.rise * Ease(s.u);
  }
  double Rate(double t) const {
    Segment s = Find(t);
    return s.rise * 6 * s.u * (1 - s.u) / s.length;
  }
  // The integral from the first key to t.
  double Integral(double t) const {
    Segment s = Find(t);
    double sum = 0;
    for (std::size_t i = 0; i < s.index; ++i) {
      sum += (keys_[i + 1].seconds - keys_[i].seconds) * (keys_[i].value + keys_[i + 1].value) / 2;
    }
    double u = s.u;
    return sum + s.length * (s.from.value * u + s.rise * (u * u * u - u * u * u * u / 2));
  }

 private:
  struct Segment {
    std::size_t index;  // of its first key
    Key from;
    double rise;
    double length;
    double u;  // how far t is into the segment, 0 to 1
  };
  static double Ease(double u) { return u * u * (3 - 2 * u); }
  Segment Find(double t) const {
    std::size_t i = 0;
    while (i + 2 < count_ && keys_[i + 1].seconds <= t) ++i;
    const Key& from = keys_[i];
    const Key& to = keys_[i + 1];
    double length = to.seconds - from.seconds;
    double u = std::clamp((t - from.seconds) / length, 0.0, 1.0);
    return {i, from, to.value - from.value, length, u};
  }

  const Key* keys_;
  std::size_t count_;
};

constexpr double kTwoPi = 6.283185307179586;
constexpr double kGravity = 9.80665;
constexpr double kLiftOff = 50;
constexpr double kTouchDown = 500;

// Altitude above sea level (m): the departure field at 150 m, cruise at 3000 m, the
// destination field at 80 m.
constexpr Key kAltitude[] = {{0, 150},    {kLiftOff, 150},  {200, 3000},
                             {340, 3000}, {kTouchDown, 80}, {kSyntheticFlightSeconds, 80}};
// Ground elevation under the aircraft (m): the sea from 190 s to 330 s, where the altitudes
// above sea and above ground agree.
constexpr Key kTerrain[] = {{0, 150}, {110, 150}, {190, 0},
                            {330, 0}, {390, 80},  {kSyntheticFlightSeconds, 80}};
// Indicated airspeed (m/s): taxi at 8, lift-off at 75, cruise at 120 to 125, touch-down at 70.
constexpr Key kAirspeed[] = {{0, 0},
                             {8, 8},
                             {20, 8},
                             {kLiftOff, 75},
                             {110, 120},
                             {340, 125},
                             {470, 75},
                             {kTouchDown, 70},
                             {540, 8},
                             {565, 8},
                             {kSyntheticFlightSeconds, 0}};
// Heading (rad), unwrapped: onto the runway, two turns in cruise, one across north in the
// descent, off the runway.
constexpr Key kHeading[] = {{0, 0.6},    {5, 0.6},    {18, 1.57},  {210, 1.57},
                            {250, 3.0},  {280, 3.0},  {325, 5.0},  {420, 5.0},
                            {460, 6.63}, {545, 6.63}, {565, 8.18}, {kSyntheticFlightSeconds, 8.18}};
// Engine RPM (%): idle, take-off power, climb, cruise, descent, idle.
constexpr Key kEngineRpm[] = {
    {0, 62},   {18, 62},  {24, 98},  {60, 98},         {80, 92},  {200, 92},
    {215, 85}, {340, 85}, {355, 70}, {kTouchDown, 68}, {510, 62}, {kSyntheticFlightSeconds, 62}};
// How far the wings carry the aircraft, 0 to 1: the nose comes up in the seconds before
// lift-off and goes down in those after touch-down.
constexpr double kRotation = 4;
constexpr Key kFlying[] = {
    {0, 0},          {kLiftOff - kRotation, 0},   {kLiftOff, 1},
    {kTouchDown, 1}, {kTouchDown + kRotation, 0}, {kSyntheticFlightSeconds, 0}};
// The right engine runs a little faster than the left.
constexpr double kRightEngineOffset = 0.5;

constexpr double kStartFuel = 2480;  // kg
// Fuel flow per engine (kg/s) for each per cent of RPM above 40 %.
constexpr double kFlowPerRpm = 0.012;
constexpr double kFlowRpmBase = 40;

// The texts: the phase, and whether the autopilot flies it.
struct Phase {
  double until;
  const char* mode;
  const char* autopilot;
};
constexpr Phase kPhases[] = {{20, "TAXI", "OFF"},
                             {kLiftOff, "TKOF", "OFF"},
                             {200, "CLMB", "OFF"},
                             {340, "CRZ", "ON"},
                             {kTouchDown, "DESC", "OFF"},
                             {540, "LAND", "OFF"},
                             {kSyntheticFlightSeconds, "TAXI", "OFF"}};

const Phase& PhaseAt(double t) {
  for (const Phase& phase : kPhases) {
    if (t < phase.until) return phase;
  }
  return kPhases[std::size(kPhases) - 1];
}

void SetText(TelemetryText& text, const char* value) { std::strcpy(text, value); }

// Exhaust gas temperature (°C) at an RPM.
double EngineTemperature(double rpm) { return 420 + (rpm - 62) * 9.4; }

// Standard atmosphere below 11 km: temperature and density relative to sea level.
double TemperatureRatio(double altitude) { return 1 - 2.25577e-5 * altitude; }
double DensityRatio(double altitude) { return std::pow(TemperatureRatio(altitude), 4.2559); }

}  // namespace

TelemetryRecord SyntheticFlightAt(double seconds) {
  const double t = std::clamp(seconds, 0.0, kSyntheticFlightSeconds);
  const Track altitude(kAltitude), terrain(kTerrain), airspeed(kAirspeed), heading(kHeading),
      rpm(kEngineRpm), flying(kFlying);
  const bool airborne = t > kLiftOff && t < kTouchDown;
  const double lift = flying.Value(t);
  const double asl = altitude.Value(t);
  const double ias = airspeed.Value(t);
  const double tas = ias / std::sqrt(DensityRatio(asl));
  const double vvi = altitude.Rate(t);
  const double bank = airborne ? std::atan(heading.Rate(t) * tas / kGravity) : 0;
  // Angle of attack (degrees) falls with speed; the nose is higher by the climb angle.
  const double aoa = lift > 0 ? lift * 12 * (60 / ias) * (60 / ias) : 0;
  const double pitch = aoa * kTwoPi / 360 + (airborne ? std::atan2(vvi, tas) : 0);
  const double left = rpm.Value(t);
  const double right = left + kRightEngineOffset;
  const double flow = kFlowPerRpm * (left - kFlowRpmBase + right - kFlowRpmBase);
  const double burnt =
      kFlowPerRpm * (2 * rpm.Integral(t) + (kRightEngineOffset - 2 * kFlowRpmBase) * t);

  TelemetryRecord r;
  r.asl = static_cast<float>(asl);
  r.agl = static_cast<float>(asl - terrain.Value(t));
  r.mbr = 1013.25f;
  r.vvi = static_cast<float>(vvi);
  r.aoa = static_cast<float>(aoa);
  r.pit = static_cast<float>(pitch);
  r.bnk = static_cast<float>(bank);
  r.mch = static_cast<float>(tas / (340.294 * std::sqrt(TemperatureRatio(asl))));
  r.ias = static_cast<float>(ias);
  r.tas = static_cast<float>(tas);
  r.glo = static_cast<float>(1 / std::cos(bank));
  r.tki = static_cast<float>(kStartFuel - burnt);
  r.flw = static_cast<float>(flow);
  r.rpl = static_cast<float>(left);
  r.rpr = static_cast<float>(right);
  r.egl = static_cast<float>(EngineTemperature(left));
  r.egr = static_cast<float>(EngineTemperature(right));
  // Gear up 15 s after lift-off and down again in the descent; brakes on the roll-out.
  r.lnd = (t < kLiftOff + 15 || t > 440) ? 1.0f : 0.0f;
  r.brk = (t > kTouchDown + 5 && t < 535) ? 1.0f : 0.0f;
  r.oil = static_cast<float>(0.045 * left);
  r.chf = 120;
  r.flr = 60;
  r.hdg = static_cast<float>(std::fmod(heading.Value(t), kTwoPi));
  const Phase& phase = PhaseAt(t);
  SetText(r.mod, phase.mode);
  SetText(r.sub, airborne ? "NAV" : "GND");
  SetText(r.acs, phase.autopilot);
  return r;
}
