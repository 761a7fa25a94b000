// Bitmaps and icons with a known black-and-white pattern, for the tests of controls that draw them.
#pragma once

#include <windows.h>

#include <functional>

using PixelPredicate = std::function<bool(int x, int y)>;

// A 32-bit bitmap, white where lit holds and black elsewhere; the caller deletes it.
HBITMAP MakeTestBitmap(int width, int height, const PixelPredicate& lit);

// An icon, white where lit holds and black elsewhere, drawn only where opaque holds; the caller
// destroys it with DestroyIcon.
HICON MakeTestIcon(int width, int height, const PixelPredicate& opaque, const PixelPredicate& lit);
