// The applet's two pages as they should look, drawn through the framework from the texts they
// should show.
#pragma once

#include "lcdsvc/DeviceBitmap.h"

// A value the page has not been given yet shows as " ".
struct Page0Texts {
  const wchar_t* speed = L" ";
  const wchar_t* verticalSpeed = L" ";
  const wchar_t* altitude = L" ";
  const wchar_t* heading = L" ";
  const wchar_t* mach = L" ";
  const wchar_t* fuel = L" ";
};
struct Page1Texts {
  const wchar_t* leftRpm = L" ";
  const wchar_t* rightRpm = L" ";
  const wchar_t* leftTemperature = L" ";
  const wchar_t* rightTemperature = L" ";
};

DeviceBitmap DrawPage0(const Page0Texts& texts);
DeviceBitmap DrawPage1(const Page1Texts& texts);
