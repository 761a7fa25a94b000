// A 160 x 43 canvas held open, on which tests draw controls as a group does and read the frame.
#pragma once

#include "lcdsvc/DeviceBitmap.h"
#include "output/LcdCanvas.h"

class LcdControl;

class TestCanvas {
 public:
  // Initialised, drawing begun and cleared to black; a failure is reported to GoogleTest.
  TestCanvas();
  ~TestCanvas();
  TestCanvas(const TestCanvas&) = delete;
  TestCanvas& operator=(const TestCanvas&) = delete;

  LcdCanvas& Canvas() { return canvas_; }
  HDC Dc() { return canvas_.GetHdc(); }
  // Lights every pixel, so that tests see what a drawing darkens.
  void FillLit();
  // Draws the control through a group: clipped to its rectangle, viewport at its origin.
  void Draw(LcdControl& control);
  // The frame drawn so far (flushed); drawing stays open.
  const DeviceBitmap& Frame();

 private:
  LcdCanvas canvas_;
};
