// A tick counter that tests set and move by hand; installed for the framework while it lives.
#pragma once

#include <windows.h>

class TestClock {
 public:
  explicit TestClock(DWORD start = 1000);
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  void Set(DWORD tick);
  // Wraps past 0xFFFFFFFF as the real counter does.
  void Advance(DWORD milliseconds);
  DWORD Now() const;
};
