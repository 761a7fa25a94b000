// The C library's reading of a datagram with the export script's own format: the reference that
// the decoder is fuzzed and measured against.
#pragma once

#include "app/TelemetryRecord.h"

#include <cstdio>

constexpr char kDatagramFormat[] =
    "src=export.lua;asl=%f;agl=%f;mbr=%f;vvi=%f;aoa=%f;bal=%f;pit=%f;bnk=%f;yaw=%f;rpi=%f;rbk=%f;"
    "mch=%f;ias=%f;tas=%f;ras=%f;glo=%f;noz=%f;tki=%f;tke=%f;flw=%f;rpl=%f;rpr=%f;egl=%f;egr=%f;"
    "lnd=%f;brk=%f;epu=%f;oil=%f;chf=%f;flr=%f;loc=%f;gds=%f;crs=%f;rmi=%f;dis=%f;bea=%f;hdg=%f;"
    "ded=%f;mod=%s;sub=%s;acs=%s\n";

// sscanf of `text` into the numbers of `record` and into the three texts, each of which must
// hold the whole text. Returns what sscanf returns.
inline int ScanfDatagram(const char* text, TelemetryRecord& r, char* mod, char* sub, char* acs) {
  return std::sscanf(text, kDatagramFormat, &r.asl, &r.agl, &r.mbr, &r.vvi, &r.aoa, &r.bal, &r.pit,
                     &r.bnk, &r.yaw, &r.rpi, &r.rbk, &r.mch, &r.ias, &r.tas, &r.ras, &r.glo, &r.noz,
                     &r.tki, &r.tke, &r.flw, &r.rpl, &r.rpr, &r.egl, &r.egr, &r.lnd, &r.brk, &r.epu,
                     &r.oil, &r.chf, &r.flr, &r.loc, &r.gds, &r.crs, &r.rmi, &r.dis, &r.bea, &r.hdg,
                     &r.ded, mod, sub, acs);
}
