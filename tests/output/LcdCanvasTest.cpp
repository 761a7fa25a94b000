/*
 * Checks the canvas against real GDI objects: what it draws, how the pixels land in the device
 * image, and what it allocates and frees. Tests on the ReadyCanvas fixture start with a canvas of
 * LCD size, and most of those that inspect pixels go through its Draw helper, which wraps a
 * drawing in BeginDraw, Clear and EndDraw. The plain LcdCanvas tests make their own canvas to try
 * empty, refused, repeated and odd-sized setups. Replaced global new and delete keep a count of
 * live heap blocks, which the test of repeated initialization compares before and after.
 */
#include "output/LcdCanvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "tests/support/DcState.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"

// Counts live heap blocks, so that a test can see that a canvas keeps exactly one of each.
namespace {
std::atomic<long> g_liveBlocks{0};
}

// Replacing the global operator affects the whole test program, so the count includes blocks from
// any code in it; only differences between two readings mean something.
void* operator new(size_t size) {
  // malloc(0) may return null, which would be mistaken for exhausted memory; new must return a
  // real pointer even for size 0.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  ++g_liveBlocks;
  return block;
}

void operator delete(void* block) noexcept {
  // Deleting null is legal and had no matching new, so it must not lower the count.
  if (!block) return;
  --g_liveBlocks;
  std::free(block);
}

// Compilers may call this sized form instead; forwarding it keeps the count balanced.
void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

class ReadyCanvas : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(canvas_.Initialize(kLcdWidth, kLcdHeight), S_OK); }
  // The result refers to the image owned by canvas_, not to a copy, so check it before drawing
  // again.
  const DeviceBitmap& Draw(void (*drawing)(LcdCanvas&)) {
    canvas_.BeginDraw();
    canvas_.Clear();
    drawing(canvas_);
    canvas_.EndDraw();
    return *canvas_.GetDeviceBitmap();
  }
  LcdCanvas canvas_;
};

TEST_F(ReadyCanvas, DeviceBitmapStartsWithFormatWordOne) {
  const DeviceBitmap* image = canvas_.GetDeviceBitmap();
  ASSERT_NE(image, nullptr);
  // The format word is 1 stored with its low byte first.
  const uint8_t expected[4] = {1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(image, expected, 4), 0);
}

TEST_F(ReadyCanvas, PaletteLightsEntriesAbove128) {
  const BITMAPINFO* info = canvas_.GetBitmapInfo();
  ASSERT_NE(info, nullptr);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD entry = info->bmiColors[i];
    // The threshold itself is dark: entry 128 gives 0 and entry 129 gives 255.
    const BYTE level = i > 128 ? 255 : 0;
    ASSERT_EQ(entry.rgbRed, level) << i;
    ASSERT_EQ(entry.rgbGreen, level) << i;
    ASSERT_EQ(entry.rgbBlue, level) << i;
    ASSERT_EQ(entry.rgbReserved, 0) << i;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  EXPECT_EQ(header.biSize, 40u);
  // A negative height makes the DIB top-down, so row 0 comes first in memory.
  EXPECT_EQ(header.biHeight, -kLcdHeight);
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biSizeImage, 6880u);
  EXPECT_EQ(header.biXPelsPerMeter, 3200);
  EXPECT_EQ(header.biClrUsed, 256u);
  EXPECT_EQ(header.biClrImportant, 256u);
}

TEST_F(ReadyCanvas, ClearDarkensEveryPixel) {
  const DeviceBitmap& image = Draw([](LcdCanvas& c) {
    // Draw has already cleared the canvas, so it is filled first to give the second Clear
    // something to erase.
    c.FillRectangle(0, 0, kLcdWidth, kLcdHeight);
    c.Clear();
  });
  EXPECT_EQ(CountLitPixels(image), 0) << FrameText(image);
}

TEST_F(ReadyCanvas, PixelInRowYColumnXIsAtFourPlus160YPlusX) {
  const DeviceBitmap& first = Draw([](LcdCanvas& c) { c.DrawPixel(0, 0, 1); });
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&first);
  EXPECT_GT(bytes[4], 128);
  EXPECT_LE(bytes[5], 128);
  // The corner pixel is drawn with 5 and then 0, and the last call wins, so only (7, 3) stays lit,
  // at byte 4 + 480 + 7 = 491.
  const DeviceBitmap& image = Draw([](LcdCanvas& c) {
    c.DrawPixel(7, 3, 1);
    c.DrawPixel(159, 42, 5);
    c.DrawPixel(159, 42, 0);
  });
  bytes = reinterpret_cast<const uint8_t*>(&image);
  EXPECT_GT(bytes[4 + 160 * 3 + 7], 128);
  EXPECT_EQ(CountLitPixels(image), 1) << FrameText(image);
}

TEST_F(ReadyCanvas, LineAndRectangleConveniencesDrawWhite) {
  const DeviceBitmap& image = Draw([](LcdCanvas& c) {
    c.DrawLine(0, 0, 10, 0);
    c.FillRectangle(20, 20, 3, 4);
  });
  // LineTo stops short of its end point.
  EXPECT_EQ(CountLitPixels(image, RECT{0, 0, 10, 1}), 10);
  EXPECT_EQ(CountLitPixels(image, RECT{20, 20, 23, 24}), 12);
  // 10 + 12 = 22, so nothing is lit outside the two shapes.
  EXPECT_EQ(CountLitPixels(image), 22) << FrameText(image);
}

TEST_F(ReadyCanvas, TextConvenienceDrawsTransparentlyAtItsPoint) {
  const DeviceBitmap& image = Draw([](LcdCanvas& c) { c.DrawTextAt(40, 10, L"Cap:"); });
  const RECT lit = LitBounds(image);
  EXPECT_GT(CountLitPixels(image), 0);
  EXPECT_GE(lit.left, 40) << FrameText(image);
  EXPECT_GE(lit.top, 10);
}

TEST_F(ReadyCanvas, ConveniencesLeaveTheDcAsTheyFoundIt) {
  canvas_.BeginDraw();
  const HDC dc = canvas_.GetHdc();
  // The state is captured after BeginDraw, which itself selects the bitmap and sets the colours;
  // only the convenience calls are under test.
  const DcState before = DcState::Capture(dc);
  canvas_.DrawPixel(1, 1, 1);
  canvas_.DrawLine(0, 0, 5, 5);
  canvas_.FillRectangle(1, 1, 2, 2);
  canvas_.DrawTextAt(0, 0, L"Mach:");
  canvas_.DrawTextAt(0, 0, nullptr);
  EXPECT_TRUE(SameDcState(before, DcState::Capture(dc)));
  canvas_.EndDraw();
}

TEST_F(ReadyCanvas, BeginDrawTwiceNeedsOneEndDraw) {
  const HDC dc = canvas_.GetHdc();
  // This is the bitmap the DC holds outside a drawing. A second BeginDraw must not remember the
  // canvas's DIB in its place, or EndDraw would leave the DIB selected.
  const HGDIOBJ own = GetCurrentObject(dc, OBJ_BITMAP);
  canvas_.BeginDraw();
  canvas_.BeginDraw();
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), canvas_.GetBitmapHandle());
  canvas_.EndDraw();
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), own);
  canvas_.EndDraw();
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), own);
  // A drawing can open again afterwards.
  canvas_.BeginDraw();
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), canvas_.GetBitmapHandle());
  canvas_.EndDraw();
}

TEST_F(ReadyCanvas, BeginDrawSetsWhiteTextOnBlack) {
  const HDC dc = canvas_.GetHdc();
  // Other colours are set first, so the values read later can only come from BeginDraw.
  SetTextColor(dc, 0x123456);
  SetBkColor(dc, 0x654321);
  canvas_.BeginDraw();
  EXPECT_EQ(GetTextColor(dc), 0xFFFFFFu);
  EXPECT_EQ(GetBkColor(dc), 0u);
  canvas_.EndDraw();
}

TEST(LcdCanvas, AccessorsAreNullWhileEmpty) {
  LcdCanvas canvas;
  EXPECT_EQ(canvas.GetHdc(), nullptr);
  EXPECT_EQ(canvas.GetBitmapHandle(), nullptr);
  EXPECT_EQ(canvas.GetDeviceBitmap(), nullptr);
  EXPECT_EQ(canvas.GetBitmapInfo(), nullptr);
  // Without a DC or a bitmap these three calls must do nothing, and must not stop a later
  // Initialize from working.
  canvas.Shutdown();
  canvas.BeginDraw();
  canvas.EndDraw();
  ASSERT_EQ(canvas.Initialize(kLcdWidth, kLcdHeight), S_OK);
  EXPECT_NE(canvas.GetHdc(), nullptr);
  EXPECT_NE(canvas.GetBitmapHandle(), nullptr);
  canvas.Shutdown();
  canvas.Shutdown();
  EXPECT_EQ(canvas.GetHdc(), nullptr);
  EXPECT_EQ(canvas.GetBitmapHandle(), nullptr);
  EXPECT_EQ(canvas.GetDeviceBitmap(), nullptr);
  EXPECT_EQ(canvas.GetBitmapInfo(), nullptr);
}

TEST(LcdCanvas, SizesBelowOnePixelAreRefused) {
  for (const SIZE size : {SIZE{0, 43}, SIZE{160, 0}, SIZE{-160, 43}, SIZE{160, -43}}) {
    LcdCanvas canvas;
    EXPECT_EQ(canvas.Initialize(size.cx, size.cy), E_FAIL) << size.cx << " x " << size.cy;
    EXPECT_EQ(canvas.GetHdc(), nullptr);
    EXPECT_EQ(canvas.GetDeviceBitmap(), nullptr);
  }
}

// The old DC and DIB section are gone (GDI handles are not reused at once) and the heap holds
// as many blocks as before.
TEST(LcdCanvas, InitializeAgainKeepsOneDcOneDibAndOneBlock) {
  LcdCanvas canvas;
  ASSERT_EQ(canvas.Initialize(kLcdWidth, kLcdHeight), S_OK);
  const HDC firstDc = canvas.GetHdc();
  const HBITMAP firstDib = canvas.GetBitmapHandle();
  // Read after the first Initialize, so the count already includes everything one canvas holds.
  const long blocks = g_liveBlocks;
  ASSERT_EQ(canvas.Initialize(kLcdWidth, kLcdHeight), S_OK);
  EXPECT_EQ(g_liveBlocks, blocks);
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(GetObjectType(firstDc), 0u);
  EXPECT_EQ(GetObjectType(firstDib), 0u);
  EXPECT_EQ(GetObjectType(canvas.GetHdc()), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetObjectType(canvas.GetBitmapHandle()), static_cast<DWORD>(OBJ_BITMAP));
  canvas.Shutdown();
  // An initialized canvas holds two heap blocks, and Shutdown frees both.
  EXPECT_EQ(g_liveBlocks, blocks - 2);
}

TEST(LcdCanvas, ShutdownDuringADrawingStillDeletesTheDib) {
  LcdCanvas canvas;
  ASSERT_EQ(canvas.Initialize(kLcdWidth, kLcdHeight), S_OK);
  const HBITMAP dib = canvas.GetBitmapHandle();
  canvas.BeginDraw();
  // GDI does not free a bitmap that is still selected into a DC, so Shutdown has to undo the
  // selection made by BeginDraw first.
  canvas.Shutdown();
  EXPECT_EQ(GetObjectType(dib), 0u);
}

// A cleared canvas of the given size with the given pixels lit, as its device image.
const DeviceBitmap& DrawPixels(LcdCanvas& canvas, int width, int height,
                               std::initializer_list<POINT> lit) {
  // EXPECT is used because ASSERT returns without a value, which a function returning a reference
  // cannot do.
  EXPECT_EQ(canvas.Initialize(width, height), S_OK);
  canvas.BeginDraw();
  canvas.Clear();
  for (const POINT& p : lit) canvas.DrawPixel(p.x, p.y, 1);
  canvas.EndDraw();
  return *canvas.GetDeviceBitmap();
}

// Rows of a DIB are padded to 4 bytes; the image takes them row by row without the padding.
TEST(LcdCanvas, WidthNotAMultipleOfFourIsCopiedRowByRow) {
  LcdCanvas canvas;
  // Each 13-byte row takes 16 bytes in the DIB but 13 in the image, so (0, 1) lands at 13 and (12,
  // 4) at 4 * 13 + 12 = 64.
  const DeviceBitmap& image = DrawPixels(canvas, 13, 5, {{12, 0}, {0, 1}, {12, 4}});
  // The image is read here as one run of 65 bytes, because its rows are not 160 wide.
  EXPECT_EQ(CountLitPixels(image, RECT{0, 0, 13 * 5, 1}), 3);
  EXPECT_TRUE(IsLitPixel(image.pixels[12]));
  EXPECT_TRUE(IsLitPixel(image.pixels[13]));
  EXPECT_TRUE(IsLitPixel(image.pixels[4 * 13 + 12]));
}

// 161 x 43 pixels do not fit the block: it takes whole rows until its 6,880 bytes are full.
TEST(LcdCanvas, LargerCanvasFillsTheBlockAndNoMore) {
  LcdCanvas canvas;
  // 42 full rows take 6,762 bytes and leave 118 for the last row, columns 0 to 117. So (117, 42)
  // becomes the final byte, 6,879, and (118, 42) is dropped, leaving three of the four pixels.
  const DeviceBitmap& image = DrawPixels(canvas, 161, 43, {{160, 0}, {0, 1}, {117, 42}, {118, 42}});
  EXPECT_EQ(image.format, 1u);
  EXPECT_TRUE(IsLitPixel(image.pixels[160]));
  EXPECT_TRUE(IsLitPixel(image.pixels[161]));
  EXPECT_TRUE(IsLitPixel(image.pixels[kLcdPixelCount - 1]));
  EXPECT_EQ(CountLitPixels(image), 3);
}

}  // namespace
