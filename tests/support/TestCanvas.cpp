/*
 * Keeps one canvas between BeginDraw and EndDraw for its whole life, so tests can draw at any
 * time.
 */
#include "tests/support/TestCanvas.h"

#include <gtest/gtest.h>

#include "controls/LcdGroup.h"

TestCanvas::TestCanvas() {
  EXPECT_EQ(canvas_.Initialize(kLcdWidth, kLcdHeight), S_OK);
  canvas_.BeginDraw();
  canvas_.Clear();
}

TestCanvas::~TestCanvas() { canvas_.EndDraw(); }

void TestCanvas::FillLit() { canvas_.FillRectangle(0, 0, kLcdWidth, kLcdHeight); }

void TestCanvas::Draw(LcdControl& control) {
  LcdGroup group;
  group.AddControl(&control);
  group.OnDraw(canvas_);
}

const DeviceBitmap& TestCanvas::Frame() {
  // Ending the drawing flushes it to the bitmap; beginning again keeps the destructor's EndDraw
  // paired.
  canvas_.EndDraw();
  const DeviceBitmap& image = *canvas_.GetDeviceBitmap();
  canvas_.BeginDraw();
  return image;
}
