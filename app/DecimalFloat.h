// Reading decimal numbers as the C library's %f does, rounded to the nearest float, whatever
// the locale.
#pragma once

// Reads the longest decimal number at `p` in a NUL-terminated text: an optional sign, digits with
// at most one '.', then an exponent when it has digits. Too large a number reads as infinity,
// too small a one as zero. Returns the end of the number, or null when none starts at `p`.
const char* ReadDecimalFloat(const char* p, float& value);
