// Drawing the terminal view's lines.
#include "tools/lcd-emulator/views/TerminalFrame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Dot bits of a braille cell by pixel row (0-3) and column (0-1).
constexpr uint8_t kDots[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Writes one to three bytes, enough for code points up to U+FFFF; the callers here stay below
// U+2900. For example U+2801 becomes E2 A0 81.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Packs four pixel rows into one line of text, each character covering two pixels across, so 160
// pixels give 80 characters.
std::string BrailleRow(const DeviceBitmap& image, int cellRow) {
  std::string line;
  for (int cellColumn = 0; cellColumn < kLcdWidth / 2; ++cellColumn) {
    uint8_t bits = 0;
    for (int dy = 0; dy < 4; ++dy) {
      const int y = cellRow * 4 + dy;
      // The height need not be a multiple of four: with 43 rows, the last cell row covers y 40 to
      // 43, and its bottom dots stay blank instead of reading past the image.
      if (y >= kLcdHeight) break;
      for (int dx = 0; dx < 2; ++dx) {
        if (IsLitPixel(image.pixels[y * kLcdWidth + cellColumn * 2 + dx])) bits |= kDots[dy][dx];
      }
    }
    // The low eight bits of a braille code point are its dots. Top left and bottom right lit give
    // 0x01 | 0x80 = 0x81, so U+2881; no dots give the blank U+2800, which still fills its column.
    AppendUtf8(line, 0x2800 + bits);
  }
  return line;
}

// A rule across the view, with a label near its left end when there is one.
std::string Rule(const std::string& label = std::string()) {
  std::string line;
  int columns = 0;
  if (!label.empty()) {
    AppendUtf8(line, 0x2500);
    AppendUtf8(line, 0x2500);
    line += " " + label + " ";
    // Counts bytes as columns, so a label has to be ASCII. "no new picture for 5 s" has 22
    // characters, making 26 columns with the dashes and spaces, and the loop adds 54 more.
    columns = 2 + static_cast<int>(label.size()) + 2;
  }
  for (int i = columns; i < kTerminalColumns; ++i) AppendUtf8(line, 0x2500);
  return line;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a multi-byte character
// counts once.
size_t CharacterCount(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Text made safe for the terminal (control characters, so escape sequences too, become '?') and
// cut to at most `columns` characters, the last of them an ellipsis when it was cut.
std::string Printable(const std::string& text, size_t columns) {
  const bool cut = CharacterCount(text) > columns;
  // The ellipsis takes one of the columns: 30 characters cut to 26 keep 25. columns must be at
  // least 1 when there is text, or the subtraction wraps.
  const size_t keep = cut ? columns - 1 : columns;
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only a byte that begins a character is counted, so the cut never falls inside a multi-byte
    // sequence.
    if ((c & 0xC0) != 0x80 && ++characters > keep) break;
    // C1 controls are U+0080 to U+009F: lead byte C2, then 80 to 9F.
    const bool c1 =
        c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) {
      out += '?';
      // Skips the second byte of the pair, which would otherwise follow the '?' as a stray
      // continuation byte.
      if (c1) ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) out += "\xE2\x80\xA6";
  return out;
}

// The quotes come on top of columns, so the result can be two characters wider.
std::string ShownName(const std::string& name, size_t columns) {
  return "\"" + Printable(name, columns) + "\"";
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text beyond 255 bytes is cut off. Applet names are joined on outside through ShownName, so their
// length does not count against the buffer.
std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The pointer leads into state.applets and holds only while that list is unchanged; null when no
// applet has the id.
const AppletState* FindApplet(const EmulatorState& state, int32_t id) {
  for (const AppletState& a : state.applets) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

}  // namespace

// Works only from its arguments and writes nothing to the terminal. Lines are gathered at whatever
// length they come, and the pass near the end makes them fit.
std::vector<std::string> RenderTerminalFrame(const EmulatorState& state, const DeviceBitmap& image,
                                             const TerminalFrameInfo& info) {
  std::vector<std::string> lines;
  lines.push_back(Format("LCD service emulator   service 127.0.0.1:%u   control 127.0.0.1:%u%s",
                         info.servicePort, info.controlPort,
                         state.recordingReels > 0 ? "   \u25CF REC" : ""));
  // Right above the LCD, so that a frozen picture is not taken for a live one.
  lines.push_back(state.staleSeconds > 0 ? Rule(StaleNote(state.staleSeconds)) : Rule());
  for (int row = 0; row < kBrailleRows; ++row) lines.push_back(BrailleRow(image, row));
  lines.push_back(Rule());

  std::string status = state.plugged ? "plugged" : "UNPLUGGED";
  status += "  buttons";
  // Bit 0 is button 1: a value of 5 shows buttons 1 and 3 pressed.
  for (int b = 0; b < 4; ++b)
    status += Format(" %d[%c]", b + 1, (state.buttons >> b) & 1 ? 'x' : ' ');
  status += "  shown: ";
  if (const AppletState* shown = FindApplet(state, state.shown)) {
    status += Format("#%d ", shown->id) + ShownName(shown->name, 26);
  } else {
    status += "nothing";
  }
  lines.push_back(status);

  // With six applets, four get a line and the next line says "and 2 more applets".
  const size_t count = std::min<size_t>(state.applets.size(), kShownApplets);
  for (size_t i = 0; i < count; ++i) {
    const AppletState& a = state.applets[i];
    lines.push_back(Format("%s #%-3d ", a.onDisplay ? ">" : " ", a.id) + ShownName(a.name, 28) +
                    Format(" priority %u  frames %llu  reads %llu", a.priority,
                           static_cast<unsigned long long>(a.counters.frames),
                           static_cast<unsigned long long>(a.counters.buttonReads)));
  }
  if (state.applets.size() > count) {
    lines.push_back(
        Format("  and %u more applets", static_cast<unsigned>(state.applets.size() - count)));
  }
  if (state.applets.empty()) lines.push_back("  no applet connected");
  // Only the keys that do something here.
  lines.push_back(std::string("keys: 1-4 soft buttons   c cycle   u unplug/plug") +
                  (info.snapshots ? "   s snapshot" : "") + "   q quit" +
                  (info.pairingQr.empty() ? "" : "   p QR"));
  if (!info.pairing.empty()) lines.push_back(info.pairing);
  if (!info.note.empty()) lines.push_back(info.note);
  // Covers the pairing and note lines too, which were added as they came. It has to run before the
  // QR code is appended, because it would turn that code's escape sequences into '?'.
  for (std::string& line : lines) line = Printable(line, kTerminalColumns);
  if (info.showPairingQr) lines.insert(lines.end(), info.pairingQr.begin(), info.pairingQr.end());
  return lines;
}

std::string StaleNote(int seconds) { return Format("no new picture for %d s", seconds); }

std::vector<std::string> RenderTerminalTooSmall(int columns, int rows) {
  std::vector<std::string> lines = {
      "The terminal is too small for the view:",
      Format("%d x %d; it needs %d x %d.", columns, rows, kTerminalColumns, kTerminalRows),
      "Enlarge it, or press q to quit."};
  // The min lets resize only shorten the list, never add empty lines. A height of 2 keeps the
  // first two lines, and zero or less still keeps one.
  lines.resize(std::min<size_t>(lines.size(), static_cast<size_t>(std::max(rows, 1))));
  // Cutting by bytes is enough here, as these lines are plain ASCII.
  for (std::string& line : lines) line = line.substr(0, static_cast<size_t>(std::max(columns, 1)));
  return lines;
}
