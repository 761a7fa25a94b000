// The LCD's text in one place: the face, a text control's own point size and the facade's sizes.
#pragma once

#include <windows.h>

// The face every facade text asks for; the project's Wine prefix maps it to the LCD's own face.
constexpr wchar_t kLcdFaceName[] = L"Microsoft Sans Serif";
// What a text or streaming text control takes at Initialize, before any SetFontPointSize.
constexpr int kLcdDefaultPointSize = 8;

// A LOGFONTW height for a point size, at the fixed 96 pixels per inch the LCD is drawn at: 7
// points give -9, 8 give -11, 12 give -16.
inline LONG LcdFontHeight(int points) { return -MulDiv(points, 96, 72); }

// One of the facade's text sizes (AddTextControl's size argument).
struct LcdTextSize {
  int points;
  int weight;  // 0: the control's default
  int lineHeight;
  bool multiLine;     // a static text's height grows with the line count
  int contentOffset;  // vertical; moves the text up inside its line
};

// Size 0: 7 points in a 12-pixel line; 1: 8 in 13; 2: 12 bold in 20; any other: 8 points on
// one line of 13.
constexpr LcdTextSize LcdTextSizeOf(int size) {
  // One case to a line reads as a table.
  // clang-format off
  switch (size) {
    case 0: return {7, 0, 12, true, -3};
    case 1: return {8, 0, 13, true, -2};
    case 2: return {12, 700, 20, true, -4};
    default: return {8, 0, 13, false, -2};
  }
  // clang-format on
}
