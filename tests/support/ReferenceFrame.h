// Compares a frame with a committed reference frame kept as text, for readable diffs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lcdsvc/DeviceBitmap.h"

// reference names <reference>.txt, relative to the repository root unless absolute.
// - Missing: written for review and accepted on a local run; a failure when the environment
//   variable CI is set.
// - Different: a failure that writes <reference>.actual.txt and .actual.png beside it.
// - Equal: success; actual files left by an earlier mismatch are removed.
::testing::AssertionResult MatchesReferenceFrame(const DeviceBitmap& image,
                                                 const std::string& reference);
