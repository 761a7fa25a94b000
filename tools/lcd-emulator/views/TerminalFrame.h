// The terminal view's picture as text: the LCD in braille cells, a status line, the applets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lcdsvc/DeviceBitmap.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"

struct TerminalFrameInfo {
  uint16_t servicePort = 0;
  uint16_t controlPort = 0;
  std::string note;        // the last thing the view has to say, e.g. where a snapshot went
  bool snapshots = false;  // there is a snapshot folder, so key s writes one
  // With the web view on the network: the address to open on a phone, shown in the status area,
  // and its QR code (our own lines, colours set), shown below it while showPairingQr (key p).
  std::string pairing;
  std::vector<std::string> pairingQr;
  bool showPairingQr = false;
};

constexpr int kTerminalColumns = 80;
// Each braille cell holds 2 x 4 pixels: 160 x 43 pixels are 80 x 11 cells.
constexpr int kBrailleRows = (kLcdHeight + 3) / 4;
constexpr int kShownApplets = 4;
// The most lines a frame takes: header, rule, the LCD, rule, status, the applets and a line for
// the rest, the keys, the pairing address, a note (the pairing QR code, shown on request, aside).
constexpr int kTerminalRows = 2 + kBrailleRows + 2 + kShownApplets + 4;

// UTF-8 lines, none wider than kTerminalColumns; lines 2 to 12 are the LCD. Only the pairing QR
// code's lines hold escape sequences.
std::vector<std::string> RenderTerminalFrame(const EmulatorState& state, const DeviceBitmap& image,
                                             const TerminalFrameInfo& info);

// What every view says while the picture is stale (EmulatorState::staleSeconds).
std::string StaleNote(int seconds);

// In place of the frame in a terminal smaller than kTerminalColumns x kTerminalRows, where it
// would wrap into garble: what is wrong, in lines that fit the terminal.
std::vector<std::string> RenderTerminalTooSmall(int columns, int rows);
