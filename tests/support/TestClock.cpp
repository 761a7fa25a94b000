#include "tests/support/TestClock.h"

#include "controls/LcdTickCount.h"

namespace {
// The framework's tick source is a plain function, so the time it reads lives here.
DWORD g_now = 0;
DWORD ReadTestClock() { return g_now; }
}  // namespace

TestClock::TestClock(DWORD start) {
  g_now = start;
  LcdSetTickSource(ReadTestClock);
}

TestClock::~TestClock() { LcdSetTickSource(nullptr); }

void TestClock::Set(DWORD tick) { g_now = tick; }

void TestClock::Advance(DWORD milliseconds) { g_now += milliseconds; }

DWORD TestClock::Now() const { return g_now; }
