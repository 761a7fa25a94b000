// The numbers the facade's Add calls take: text kinds, sizes and alignments, progress-bar styles.
#pragma once

#include <windows.h>

// AddTextControl's kind.
enum LcdTextKind : int {
  kLcdStreamingTextKind = 0,
  kLcdStaticTextKind = 1,
};

// AddTextControl's size (text/LcdTextStyle.h gives each one's font and line height); any other
// number is 8 points on one line.
enum LcdTextSizeNumber : int {
  kLcdSmallText = 0,   // 7 points, 12-pixel lines
  kLcdMediumText = 1,  // 8 points, 13-pixel lines
  kLcdLargeText = 2,   // 12 points bold, 20-pixel lines
};

// AddTextControl's alignment: the DT_ horizontal alignment bits.
enum LcdTextAlignment : int {
  kLcdAlignLeft = DT_LEFT,
  kLcdAlignCentre = DT_CENTER,
  kLcdAlignRight = DT_RIGHT,
};

// AddProgressBar's style. These are not LcdProgressStyle's numbers (there Filled is 0 and
// Cursor 1): an LcdProgressStyle passed here draws the other style. Any other number is filled.
enum LcdBarStyle : int {
  kLcdCursorBar = 0,
  kLcdFilledBar = 1,
  kLcdDottedCursorBar = 2,
};
