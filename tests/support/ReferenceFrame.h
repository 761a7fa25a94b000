// Compares a frame with a committed reference frame, kept as text for readable diffs and as PNG.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// The environment variable that scripts/refresh-references sets: references are rewritten.
constexpr char kRefreshReferencesVariable[] = "FLIGHTLCD_REFRESH_REFERENCES";

// reference names <reference>.txt (what is compared: every pixel lit or not) and <reference>.png
// (the same frame to look at), relative to the repository root unless absolute.
// - Missing: both written for review and accepted on a local run; a failure when the environment
//   variable CI is set.
// - Different: a failure that writes <reference>.actual.txt, .actual.png and .diff.png beside it.
//   The difference picture shows pixels lit in both in grey, lit only in this frame in white and
//   lit only in the reference as white outlines.
// - Equal: success; files left by an earlier mismatch are removed.
// - With kRefreshReferencesVariable set (and CI not), a missing or different reference is
//   rewritten from this frame and accepted.
::testing::AssertionResult MatchesReferenceFrame(const DeviceBitmap& image,
                                                 const std::string& reference);

// Whether image lights the same pixels as the reference; writes nothing. For bounded waits
// that end when a frame shows.
bool LooksLikeReferenceFrame(const DeviceBitmap& image, const std::string& reference);
