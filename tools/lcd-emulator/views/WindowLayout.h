// Where the emulator's window puts its parts, in client pixels: shared by its painting and its
// mouse.
#pragma once

#include <windows.h>

#include "tools/lcd-emulator/views/WindowView.h"

constexpr wchar_t kTitle[] = L"LCD service emulator";

// The client area's layout, in client pixels; the phone panel, when there is one, is a column of
// its own to the right of the rest.
constexpr int kClientWidth = 720;
constexpr int kPhoneWidth = 280;
constexpr int kClientHeight = 600;
constexpr int kLcdWidthOnScreen = kLcdWidth * WindowView::kScale;
constexpr int kLcdHeightOnScreen = kLcdHeight * WindowView::kScale;
constexpr RECT kPanel = {16, 48, 704, 310};
constexpr RECT kLcd = {40, 72, 40 + kLcdWidthOnScreen, 72 + kLcdHeightOnScreen};
constexpr int kSoftTop = 260, kSoftWidth = 120, kSoftHeight = 34;
constexpr RECT kBadge = {16, 326, 112, 352};
constexpr RECT kPlugButton = {124, 326, 224, 352};
constexpr RECT kSaveButton = {236, 326, 336, 352};
constexpr RECT kRecordButton = {348, 326, 448, 352};
// Above the LCD, in the panel: the stale picture's note.
constexpr RECT kStaleNote = {40, 49, 680, 66};
constexpr RECT kNote = {16, 358, 704, 378};
constexpr int kAppletsTop = 388, kRowHeight = 24, kMaxRows = 6;
constexpr RECT kPhonePanel = {kClientWidth, 48, kClientWidth + kPhoneWidth - 16, 584};
constexpr int kPhoneInset = 16;
// The most the QR code, quiet zone included, takes across; its modules are whole pixels.
constexpr int kQrMaxSide = kPhonePanel.right - kPhonePanel.left - 2 * kPhoneInset;
constexpr int kPhoneLineHeight = 19;
// Under the panel's title: the network the address is on, and with several, the button that
// opens the menu of the others; the QR code below it.
constexpr RECT kNetworkPicker = {kPhonePanel.left + kPhoneInset, kPhonePanel.top + 42,
                                 kPhonePanel.right - kPhoneInset, kPhonePanel.top + 70};
constexpr int kQrTop = kNetworkPicker.bottom + 12;

inline RECT SoftButtonRect(int button) {
  const int centre = kLcd.left + kLcdWidthOnScreen * (2 * button + 1) / 8;
  return RECT{centre - kSoftWidth / 2, kSoftTop, centre + kSoftWidth / 2, kSoftTop + kSoftHeight};
}

inline bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
