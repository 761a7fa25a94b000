// The terminal view's text: braille cells for a known image, the status lines, 80 columns.
#include <gtest/gtest.h>

#include "tools/lcd-emulator/views/TerminalFrame.h"

namespace {

// Characters, not bytes, of a UTF-8 line.
size_t Columns(const std::string& line) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
  // characters: an ellipsis, E2 80 A6, adds 1. The result equals terminal columns only while each
  // character is one cell wide, and the bytes of an escape sequence are counted as if they were
  // printed.
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// Builds the character U+2800 + dots, in which bit n - 1 stands for dot n, and encodes it as three
// UTF-8 bytes. For 0xFF that is U+28FF, bytes E2 A3 BF. The tests below use the fixed length of 3
// to cut lines at cell borders.
std::string Braille(uint8_t dots) {
  const char32_t c = 0x2800 + dots;
  return std::string{static_cast<char>(0xE0 | (c >> 12)),
                     static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
}

TerminalFrameInfo Info(const std::string& note) {
  TerminalFrameInfo info;
  info.servicePort = 6061;
  info.controlPort = 6062;
  info.note = note;
  return info;
}

// Pixels lie row by row. Nothing checks the range here, so x must stay below kLcdWidth and y
// within the image.
void Light(DeviceBitmap& image, int x, int y) { image.pixels[y * kLcdWidth + x] = 255; }

TEST(TerminalFrame, LcdBecomesEightyByElevenBrailleCells) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  Light(image, 0, 0);            // cell (0, 0): dot 1
  Light(image, 3, 3);            // cell (1, 0): dot 8
  for (int y = 4; y < 8; ++y) {  // cell (2, 1): all eight dots
    Light(image, 4, y);
    Light(image, 5, y);
  }
  // Row 42 is 10 * 4 + 2, the third row of cell row 10, and column 159 is the right half of cell
  // 79. That makes dot 6, bit 0x20, in lines[12].
  Light(image, 159, 42);  // the last cell holds rows 40 to 42: dot 6
  // Pixel (1, 0) belongs to cell (0, 0) as dot 4. If 128 counted as lit, that cell would be 0x09
  // instead of the 0x01 expected below.
  image.pixels[1] = 128;  // 128 is dark
  EmulatorState state;
  const std::vector<std::string> lines = RenderTerminalFrame(state, image, Info(""));
  // Two lines stand above the picture, so cell row r is lines[2 + r]. Stopping here keeps the
  // indexes below inside the vector.
  ASSERT_GE(lines.size(), 2u + kBrailleRows);
  const std::string blank = Braille(0);
  EXPECT_EQ(Braille(0x01) + Braille(0x80), lines[2].substr(0, 6));
  EXPECT_EQ(blank + blank + Braille(0xFF) + blank, lines[3].substr(0, 12));
  EXPECT_EQ(Braille(0x20), lines[12].substr(lines[12].size() - 3));
  for (int row = 0; row < kBrailleRows; ++row) EXPECT_EQ(80u, Columns(lines[2 + row]));
}

TEST(TerminalFrame, StatusLinesNameTheAppletsAndFitEightyColumns) {
  EmulatorState state;
  state.plugged = false;
  // The constants count from 0 and the view counts from 1, so these two appear as buttons 2 and 4.
  state.buttons = kSoftButton1 | kSoftButton3;
  state.shown = 7;
  AppletState shown;
  shown.id = 7;
  shown.name = "ZELQUA Mod by Tob_Wrenly";
  shown.priority = 128;
  shown.onDisplay = true;
  shown.counters.frames = 12;
  shown.counters.buttonReads = 11;
  AppletState hostile;
  hostile.id = 8;
  // ESC and U+009B (bytes C2 9B) can each begin a terminal control sequence. Each must come out as
  // a single '?', and the hundred x's make the line too long, so replacing and cutting are tested
  // together.
  hostile.name = "\x1b[2Jevil\xC2\x9B" + std::string(100, 'x');
  state.applets = {shown, hostile};
  DeviceBitmap image{};
  const std::vector<std::string> lines = RenderTerminalFrame(state, image, Info("note"));
  EXPECT_EQ("LCD service emulator   service 127.0.0.1:6061   control 127.0.0.1:6062", lines[0]);
  EXPECT_EQ("UNPLUGGED  buttons 1[ ] 2[x] 3[ ] 4[x]  shown: #7 \"ZELQUA Mod by Tob_Wrenly\"",
            lines[14]);
  EXPECT_EQ("> #7   \"ZELQUA Mod by Tob_Wrenly\" priority 128  frames 12  reads 11", lines[15]);
  EXPECT_EQ(0u, lines[16].find("  #8   \"?[2Jevil?xxx"));
  EXPECT_EQ("note", lines.back());
  for (const std::string& line : lines) {
    EXPECT_LE(Columns(line), 80u) << line;
    EXPECT_EQ(std::string::npos, line.find('\x1b')) << line;
  }
}

TEST(TerminalFrame, ShowsThePairingAddressAndOnRequestItsQrCode) {
  EmulatorState state;
  DeviceBitmap image{};
  TerminalFrameInfo info = Info("snapshot: lcd-000001.png");
  const std::vector<std::string> plain = RenderTerminalFrame(state, image, info);
  info.pairing = "phone: http://198.51.100.1:6063/?pair=0123456789abcdef0123456789abcdef";
  info.pairingQr = {"\x1b[30;47m  \u2588\u2580  \x1b[0m", "\x1b[30;47m  \u2584   \x1b[0m"};
  const std::vector<std::string> paired = RenderTerminalFrame(state, image, info);
  ASSERT_EQ(plain.size() + 1, paired.size());
  // The address stays when a note comes.
  EXPECT_EQ(info.pairing, paired[paired.size() - 2]);
  EXPECT_EQ(info.note, paired.back());
  info.showPairingQr = true;
  const std::vector<std::string> shown = RenderTerminalFrame(state, image, info);
  ASSERT_EQ(paired.size() + 2, shown.size());
  EXPECT_EQ(info.pairingQr[0], shown[shown.size() - 2]);
  EXPECT_EQ(info.pairingQr[1], shown.back());
  for (const std::string& line : paired) EXPECT_LE(Columns(line), 80u) << line;
}

// s only with a snapshot folder, p only with a QR code to show.
TEST(TerminalFrame, TheLegendNamesOnlyTheKeysThatWork) {
  const std::string keys = "keys: 1-4 soft buttons   c cycle   u unplug/plug";
  const struct {
    bool snapshots, qr;
    std::string legend;
  } cases[] = {
      {false, false, keys + "   q quit"},
      {true, false, keys + "   s snapshot   q quit"},
      {false, true, keys + "   q quit   p QR"},
      {true, true, keys + "   s snapshot   q quit   p QR"},
  };
  for (const auto& c : cases) {
    TerminalFrameInfo info = Info("");
    info.snapshots = c.snapshots;
    if (c.qr) info.pairingQr = {"\x1b[30;47m  \u2588  \x1b[0m"};
    const std::vector<std::string> lines =
        RenderTerminalFrame(EmulatorState{}, DeviceBitmap{}, info);
    EXPECT_EQ(c.legend, lines.back()) << c.snapshots << c.qr;
  }
}

// Any reel counts, a file's or a web page's in memory; the header fits 80 columns with the
// largest ports.
TEST(TerminalFrame, TheHeaderSaysWhileAReelIsRecorded) {
  EmulatorState state;
  TerminalFrameInfo info = Info("");
  EXPECT_EQ("LCD service emulator   service 127.0.0.1:6061   control 127.0.0.1:6062",
            RenderTerminalFrame(state, DeviceBitmap{}, info)[0]);
  state.recordingReels = 2;
  EXPECT_EQ("LCD service emulator   service 127.0.0.1:6061   control 127.0.0.1:6062   \u25CF REC",
            RenderTerminalFrame(state, DeviceBitmap{}, info)[0]);
  info.servicePort = info.controlPort = 65535;
  const std::string widest = RenderTerminalFrame(state, DeviceBitmap{}, info)[0];
  EXPECT_EQ("\u25CF REC", widest.substr(widest.size() - 7));
  EXPECT_LE(Columns(widest), 80u);
}

// A line longer than the terminal is cut to exactly 80 columns, its ellipsis the 80th; one that
// fits is left whole.
TEST(TerminalFrame, TheRuleAboveTheLcdSaysWhenThePictureIsStale) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  EmulatorState state;
  const std::vector<std::string> fresh = RenderTerminalFrame(state, image, Info(""));
  state.staleSeconds = 12;
  const std::vector<std::string> stale = RenderTerminalFrame(state, image, Info(""));
  ASSERT_EQ(fresh.size(), stale.size());
  EXPECT_EQ(0u, stale[1].find("\u2500\u2500 no new picture for 12 s \u2500\u2500"));
  // The message takes the place of part of the rule and does not lengthen it.
  EXPECT_EQ(80u, Columns(stale[1]));
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (i != 1) EXPECT_EQ(fresh[i], stale[i]) << "line " << i;
  }
}

// A line longer than the terminal is cut to exactly 80 columns, its ellipsis the 80th; one that
// fits is left whole.
TEST(TerminalFrame, LongLinesAreCutToExactlyEightyColumns) {
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string accents;
  // Each accented letter takes two bytes, so the 79 characters kept are 158 bytes. A cut that
  // counted bytes would fail this case.
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
  const struct {
    std::string note;
    std::string shown;
  } cases[] = {
      {std::string(80, 'n'), std::string(80, 'n')},
      {std::string(81, 'n'), std::string(79, 'n') + ellipsis},
      {std::string(300, 'n'), std::string(79, 'n') + ellipsis},
      {accents, accents.substr(0, 79 * 2) + ellipsis},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines =
        RenderTerminalFrame(EmulatorState{}, DeviceBitmap{}, Info(c.note));
    EXPECT_EQ(c.shown, lines.back());
    EXPECT_EQ(80u, Columns(lines.back()));
  }
}

TEST(TerminalFrame, TheFullestFrameFitsTheSizeItAsksFor) {
  EmulatorState state;
  // Two applets more than kShownApplets fill the list past its limit. With a note and an address
  // as well, the frame must have exactly kTerminalRows lines; the QR rows are not part of that
  // size.
  for (int32_t id = 1; id <= kShownApplets + 2; ++id) {
    state.applets.emplace_back();
    state.applets.back().id = id;
  }
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  TerminalFrameInfo info;
  info.note = "a note";
  info.pairing = "pairing address";
  EXPECT_EQ(static_cast<size_t>(kTerminalRows), RenderTerminalFrame(state, image, info).size());
}

TEST(TerminalFrame, ATooSmallTerminalIsToldSoInLinesThatFit) {
  // The first terminal has rows enough but is too narrow. The second has room for two lines of 20
  // characters, so the third line is dropped and the others are cut without an ellipsis.
  const struct {
    int columns, rows;
    std::vector<std::string> lines;
  } cases[] = {
      {60,
       24,
       {"The terminal is too small for the view:", "60 x 24; it needs 80 x 23.",
        "Enlarge it, or press q to quit."}},
      {20, 2, {"The terminal is too ", "20 x 2; it needs 80 "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lines, RenderTerminalTooSmall(c.columns, c.rows)) << c.columns << "x" << c.rows;
  }
}

}  // namespace
