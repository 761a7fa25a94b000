// The fast path of decoding, for datagrams in the export script's own form.
#pragma once

#include "app/TelemetryRecord.h"

#include <cstddef>

// Decodes the leading number fields that are in the export script's form (the key, "=" and a
// short plain number such as -1523.456787 between two ';'), and stops at the first that is not.
// Returns how many it decoded; `resume` is where the general rule goes on: the text when none
// was decoded, else the ';' after the last one. The general rule would decode them the same.
int DecodePlainNumbers(const char* text, std::size_t length, TelemetryRecord& record,
                       const char*& resume);
