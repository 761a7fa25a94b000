// The latest telemetry values: the datagram's 38 numbers and 3 texts, each named by its key.
#pragma once

#include <cstddef>

// A text can be the whole of a 1,515-byte datagram, plus its NUL.
constexpr std::size_t kTelemetryTextSize = 1516;
using TelemetryText = char[kTelemetryTextSize];

// Zero and empty when made; decoding writes only the fields it decodes.
struct TelemetryRecord {
  float asl = 0, agl = 0, mbr = 0, vvi = 0, aoa = 0, bal = 0, pit = 0, bnk = 0, yaw = 0, rpi = 0;
  float rbk = 0, mch = 0, ias = 0, tas = 0, ras = 0, glo = 0, noz = 0, tki = 0, tke = 0, flw = 0;
  float rpl = 0, rpr = 0, egl = 0, egr = 0, lnd = 0, brk = 0, epu = 0, oil = 0, chf = 0, flr = 0;
  float loc = 0, gds = 0, crs = 0, rmi = 0, dis = 0, bea = 0, hdg = 0, ded = 0;
  TelemetryText mod = {};
  TelemetryText sub = {};
  TelemetryText acs = {};
};
