// The emulator window's painting with GDI.
#include "tools/lcd-emulator/views/WindowPainter.h"

#include <algorithm>
#include <vector>

#include "tools/lcd-emulator/views/TerminalFrame.h"
#include "tools/lcd-emulator/views/WindowLayout.h"
#include "tools/lcd-emulator/web/QrCode.h"

namespace {

// Colours of the panel and of the LCD: lit cells bright on a dark backlight.
const COLORREF kBackground = RGB(0x15, 0x17, 0x1b);
const COLORREF kPanelColour = RGB(0x22, 0x25, 0x2b);
const COLORREF kText = RGB(0xd8, 0xdc, 0xe3);
const COLORREF kMuted = RGB(0x8a, 0x91, 0x9c);
const COLORREF kAccent = RGB(0x8f, 0xd0, 0xff);
const COLORREF kRule = RGB(0x2c, 0x30, 0x38);
const COLORREF kWarning = RGB(0xf0, 0xc0, 0x60);
const COLORREF kRecording = RGB(0x8a, 0x2a, 0x24);
// These are 0xRRGGBB values for a 32-bit DIB, with blue in the low byte. A COLORREF has red there,
// so the two kinds of constant cannot be exchanged.
constexpr uint32_t kLitCell = 0xbee4ff, kDarkCell = 0x10285a;
constexpr uint32_t kUnpluggedLit = 0x46525e, kUnpluggedDark = 0x080f1e;

// The cell's gap (its last row and column) is the colour at 78 %.
uint32_t Darker(uint32_t rgb) {
  // Each channel is masked out before it is scaled, so nothing carries into its neighbour, and the
  // division rounds down: 0xbee4ff becomes 0x94b1c6 (190 to 148, 228 to 177, 255 to 198).
  const auto part = [rgb](int shift) { return ((rgb >> shift & 0xff) * 78 / 100) << shift; };
  return part(16) | part(8) | part(0);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  // The stock DC brush takes its colour from the DC, so there is no brush to create for each
  // colour and none to delete.
  SetDCBrushColor(dc, colour);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Rounded(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF edge) {
  SetDCBrushColor(dc, fill);
  SetDCPenColor(dc, edge);
  const HGDIOBJ brush = SelectObject(dc, GetStockObject(DC_BRUSH));
  const HGDIOBJ pen = SelectObject(dc, GetStockObject(DC_PEN));
  // RoundRect takes the width and height of the corner's ellipse, so radius is really the diameter
  // of the rounding: 22 gives corners with a radius of 11.
  RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
}

void Triangle(HDC dc, const POINT (&corners)[3], COLORREF colour) {
  SetDCBrushColor(dc, colour);
  // The outline has the fill's colour, so the pen's pixels count as part of the triangle.
  SetDCPenColor(dc, colour);
  const HGDIOBJ brush = SelectObject(dc, GetStockObject(DC_BRUSH));
  const HGDIOBJ pen = SelectObject(dc, GetStockObject(DC_PEN));
  Polygon(dc, corners, 3);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
}

void Text(HDC dc, const std::wstring& text, RECT r, COLORREF colour, UINT format) {
  // Draws one line in whatever font is selected in dc. DT_VCENTER works only together with
  // DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in a name from turning into an underline.
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// A 32-bit picture whose rows run top down, as an image's do; null when GDI has no room for it.
HBITMAP TopDownBitmap(int width, int height, uint32_t*& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // The negative height puts the top row first in memory. As 32-bit rows need no padding, the
  // pixel at (x, y) is pixels[y * width + x].
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The memory belongs to the bitmap: pixels is valid until the bitmap is deleted, and must not be
  // freed by itself.
  pixels = static_cast<uint32_t*>(bits);
  return bitmap;
}

// The address in lines no wider than width. It has no spaces to break at: it breaks before its
// query (the pairing code), and a part too wide for one line is cut into lines of equal length,
// so that the code reads in even halves rather than as a long line and a stray end.
std::vector<std::wstring> AddressLines(HDC dc, const std::wstring& address, int width) {
  std::vector<std::wstring> lines;
  // Without a query, find gives npos, so the first part is the whole address and the second is
  // empty and skipped.
  const size_t query = address.find(L'?');
  for (std::wstring part :
       {address.substr(0, query), query == std::wstring::npos ? L"" : address.substr(query)}) {
    if (part.empty()) continue;
    SIZE size{};
    // Measured in the font selected in dc, so the caller must select the font it will draw with
    // before calling.
    GetTextExtentPoint32W(dc, part.c_str(), static_cast<int>(part.size()), &size);
    // Both divisions round up. A part of 40 characters measuring 450 pixels, with a width of 200,
    // needs (450 + 199) / 200 = 3 lines of (40 + 2) / 3 = 14 characters, which come out as 14, 14
    // and 12. The width must be above zero.
    const size_t count = static_cast<size_t>(std::max<LONG>(1, (size.cx + width - 1) / width));
    const size_t length = (part.size() + count - 1) / count;
    for (size_t start = 0; start < part.size(); start += length) {
      lines.push_back(part.substr(start, length));
    }
  }
  return lines;
}

}  // namespace

WindowPainter::WindowPainter(std::vector<PhoneAddress> phoneAddresses)
    : phones_(std::move(phoneAddresses)), width_(kClientWidth) {
  const auto font = [](int height, int weight) {
    // A negative height asks for the height of the characters themselves, not of the line cell
    // with its extra leading.
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  };
  title_ = font(20, FW_BOLD);
  body_ = font(15, FW_NORMAL);
  bold_ = font(16, FW_BOLD);
  big_ = font(28, FW_NORMAL);
  // Made once and refilled by each paint. PaintLcd can be const because it writes through the
  // pointer and leaves the member itself alone.
  lcd_ = TopDownBitmap(kLcdWidthOnScreen, kLcdHeightOnScreen, lcdPixels_);
  // Without addresses the window keeps its narrow width, and Paint leaves out the phone panel.
  if (phones_.empty()) return;
  width_ = kClientWidth + kPhoneWidth;
  Pick(0);
}

void WindowPainter::Pick(size_t index) {
  // An index out of range changes nothing, so picked_ stays valid for PaintNetworkPicker whenever
  // there are addresses.
  if (index >= phones_.size()) return;
  picked_ = index;
  address_ = Widen(phones_[index].url);
  // The old picture goes before the new address is encoded. If encoding fails, qr_ stays null and
  // PaintPhone shows the address alone instead of a code for another network.
  if (qr_) DeleteObject(qr_);
  qr_ = nullptr;
  qrSide_ = 0;
  QrCode code;
  if (code.Encode(phones_[index].url)) MakeQr(code);
}

std::wstring WindowPainter::NetworkName(const NetworkAddress& network, const wchar_t* separator) {
  const std::wstring address = Widen(network.address);
  return network.adapter.empty() ? address : address + separator + Widen(network.adapter);
}

WindowPainter::~WindowPainter() {
  for (HGDIOBJ object :
       {static_cast<HGDIOBJ>(title_), static_cast<HGDIOBJ>(body_), static_cast<HGDIOBJ>(bold_),
        static_cast<HGDIOBJ>(big_), static_cast<HGDIOBJ>(lcd_), static_cast<HGDIOBJ>(qr_)}) {
    // GDI does not delete an object that is still selected into a DC, which is why the paint
    // methods put the former objects back before they return.
    if (object) DeleteObject(object);
  }
}

std::wstring WindowPainter::Widen(const std::string& utf8) {
  // The first call only measures. The size passed leaves out the terminating zero, so n does not
  // count one. Empty input gives 0 and so an empty string.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  // A name may hold control characters; they would only garble the line.
  for (wchar_t& c : wide) {
    if (c < 0x20 || c == 0x7f) c = L'?';
  }
  return wide;
}

void WindowPainter::MakeQr(const QrCode& code) {
  // The quiet zone lies on both sides, hence twice. Rounding the scale down keeps modules equal:
  // 33 modules in a room of 200 pixels would get 6 pixels each, a side of 198.
  const int modules = code.Size() + 2 * QrCode::kQuietZone;
  const int scale = kQrMaxSide / modules;
  // With more modules than pixels no module would get a whole pixel, so no picture is made and qr_
  // stays null.
  if (scale < 1) return;
  qrSide_ = modules * scale;
  uint32_t* pixels = nullptr;
  qr_ = TopDownBitmap(qrSide_, qrSide_, pixels);
  // qrSide_ is already set at this point, so whether there is a picture must be judged by qr_, as
  // PaintPhone does.
  if (!qr_) return;
  for (int y = 0; y < qrSide_; ++y) {
    for (int x = 0; x < qrSide_; ++x) {
      // Dividing by scale finds the module, and subtracting the quiet zone moves the origin to the
      // code's own corner. In the margin this asks Dark about coordinates below zero or past the
      // code's size.
      const bool dark = code.Dark(x / scale - QrCode::kQuietZone, y / scale - QrCode::kQuietZone);
      pixels[y * qrSide_ + x] = dark ? 0x000000 : 0xffffff;
    }
  }
}

void WindowPainter::Paint(HDC dc, const EmulatorState& state, const DeviceBitmap& image,
                          const WindowInfo& info, const std::wstring& note, bool recording) const {
  // The caller's font is kept here and selected again at the end. In between, the helpers may
  // leave another font selected: PaintApplets and PaintPhone both end with body_.
  const HGDIOBJ oldFont = SelectObject(dc, title_);
  SetBkMode(dc, TRANSPARENT);
  Fill(dc, RECT{0, 0, width_, kClientHeight}, kBackground);
  Text(dc, kTitle, RECT{16, 10, 400, 40}, kText, DT_LEFT);
  SelectObject(dc, body_);
  Text(dc,
       L"service 127.0.0.1:" + std::to_wstring(info.servicePort) + L"   control 127.0.0.1:" +
           std::to_wstring(info.controlPort),
       RECT{360, 10, 704, 40}, kMuted, DT_RIGHT);

  Rounded(dc, kPanel, 22, kPanelColour, RGB(0x1a, 0x1c, 0x21));
  if (state.staleSeconds > 0) {
    // Widened character by character, which is right only for plain ASCII text; anything else
    // would need Widen.
    const std::string stale = StaleNote(state.staleSeconds);
    Text(dc, std::wstring(stale.begin(), stale.end()), kStaleNote, kWarning, DT_RIGHT);
  }
  PaintLcd(dc, image, state.plugged);
  for (int b = 0; b < 4; ++b) {
    // Bit b stands for soft button b, while the label counts from one: a value of 5 shows buttons
    // 0 and 2 pressed, labelled 1 and 3.
    const bool down = (state.buttons & (1u << b)) != 0;
    Rounded(dc, SoftButtonRect(b), kSoftHeight,
            down ? RGB(0x1f, 0x22, 0x27) : RGB(0x36, 0x3b, 0x44),
            down ? kAccent : RGB(0x0d, 0x0f, 0x13));
    Text(dc, std::to_wstring(b + 1), SoftButtonRect(b), down ? kAccent : kText, DT_CENTER);
  }

  Rounded(dc, kBadge, 18, state.plugged ? RGB(0x24, 0x42, 0x2e) : RGB(0x4a, 0x26, 0x20),
          state.plugged ? RGB(0x24, 0x42, 0x2e) : RGB(0x4a, 0x26, 0x20));
  Text(dc, state.plugged ? L"plugged" : L"unplugged", kBadge,
       state.plugged ? RGB(0x9b, 0xe3, 0xae) : RGB(0xf0, 0xa3, 0x94), DT_CENTER);
  for (const RECT* r : {&kPlugButton, &kSaveButton}) {
    Rounded(dc, *r, 10, RGB(0x2a, 0x2e, 0x35), RGB(0x3c, 0x42, 0x4c));
  }
  Text(dc, state.plugged ? L"Unplug" : L"Plug in", kPlugButton, kText, DT_CENTER);
  Text(dc, L"Save PNG", kSaveButton, kText, DT_CENTER);
  // The same condition as in WindowView::ActionAt, so the button can be clicked exactly when it is
  // drawn.
  if (info.reels) {
    Rounded(dc, kRecordButton, 10, recording ? kRecording : RGB(0x2a, 0x2e, 0x35),
            recording ? RGB(0xe0, 0x60, 0x50) : RGB(0x3c, 0x42, 0x4c));
    Text(dc, recording ? L"Stop" : L"Record", kRecordButton, kText, DT_CENTER);
  }
  Text(dc, L"Keys 1\u20134 hold soft buttons 0\u20133.", RECT{460, 326, 704, 352}, kMuted,
       DT_RIGHT);
  Text(dc, note, kNote, kMuted, DT_LEFT);
  PaintApplets(dc, state);
  if (!phones_.empty()) PaintPhone(dc);
  SelectObject(dc, oldFont);
}

// Needs at least one address, since the picker reads phones_[picked_]; Paint checks that. From
// kQrTop down, top moves past what has been drawn, and the instructions get the room that is left.
void WindowPainter::PaintPhone(HDC dc) const {
  Rounded(dc, kPhonePanel, 22, kPanelColour, RGB(0x1a, 0x1c, 0x21));
  const int left = kPhonePanel.left + kPhoneInset, right = kPhonePanel.right - kPhoneInset;
  SelectObject(dc, bold_);
  Text(dc, L"On a phone or tablet", RECT{left, kPhonePanel.top + 12, right, kPhonePanel.top + 36},
       kText, DT_LEFT);
  PaintNetworkPicker(dc);
  int top = kQrTop;
  // Without a picture top stays put, and the address moves up into its place.
  if (qr_) {
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, qr_);
    BitBlt(dc, left + (right - left - qrSide_) / 2, top, qrSide_, qrSide_, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    top += qrSide_ + 12;
  }
  // Selected before AddressLines is called, because that measures with the current font.
  SelectObject(dc, body_);
  for (const std::wstring& line : AddressLines(dc, address_, right - left)) {
    Text(dc, line, RECT{left, top, right, top + kPhoneLineHeight}, kAccent, DT_LEFT);
    top += kPhoneLineHeight;
  }
  const std::wstring how =
      std::wstring(
          L"Scan the code with the phone's camera, or open the address in its browser. "
          L"The phone must be on the same network as this computer") +
      (phones_.size() > 1 ? L": pick that network above." : L".");
  RECT r{left, top + 10, right, kPhonePanel.bottom - 12};
  SetTextColor(dc, kMuted);
  // Drawn directly because Text forces a single line, and this sentence has to wrap.
  DrawTextW(dc, how.c_str(), static_cast<int>(how.size()), &r,
            DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void WindowPainter::PaintNetworkPicker(HDC dc) const {
  SelectObject(dc, body_);
  const std::wstring name = NetworkName(phones_[picked_].network, L"   ");
  // A single network leaves nothing to choose, so it is plain text. ActionAt likewise takes clicks
  // here only with more than one address.
  if (phones_.size() == 1) {
    Text(dc, L"Network: " + name, kNetworkPicker, kMuted, DT_LEFT);
    return;
  }
  // A drop-down button: the network shown, and an arrow that says there are more.
  Rounded(dc, kNetworkPicker, 10, RGB(0x2a, 0x2e, 0x35), RGB(0x3c, 0x42, 0x4c));
  RECT label = kNetworkPicker;
  // The insets keep a long name clear of the rounded edge on the left and of the arrow on the
  // right.
  label.left += 10;
  label.right -= 28;
  Text(dc, name, label, kText, DT_LEFT);
  const int x = kNetworkPicker.right - 18, y = (kNetworkPicker.top + kNetworkPicker.bottom) / 2;
  const POINT arrow[] = {{x - 5, y - 3}, {x + 5, y - 3}, {x, y + 3}};
  Triangle(dc, arrow, kText);
}

void WindowPainter::PaintLcd(HDC dc, const DeviceBitmap& image, bool plugged) const {
  // A glow of the backlight around a dark bezel.
  for (int ring = 4; ring >= 1; --ring) {
    const int k = 5 - ring;
    const RECT r{kLcd.left - 2 - ring, kLcd.top - 2 - ring, kLcd.right + 2 + ring,
                 kLcd.bottom + 2 + ring};
    Fill(dc, r, plugged ? RGB(0x22 + k * 9, 0x25 + k * 17, 0x2b + k * 30) : RGB(0x22, 0x25, 0x2b));
  }
  Fill(dc, RECT{kLcd.left - 2, kLcd.top - 2, kLcd.right + 2, kLcd.bottom + 2},
       RGB(0x0a, 0x0c, 0x10));
  if (!lcd_) return;
  const uint32_t lit = plugged ? kLitCell : kUnpluggedLit;
  const uint32_t dark = plugged ? kDarkCell : kUnpluggedDark;
  const uint32_t litGap = Darker(lit), darkGap = Darker(dark);
  // GDI may batch its calls, so an earlier copy out of lcd_ has to be finished before its pixels
  // are written directly.
  GdiFlush();
  for (int y = 0; y < kLcdHeightOnScreen; ++y) {
    // With a scale of 4, screen rows 0 to 3 all read LCD row 0. Column 7 reads LCD column 1, and
    // since 7 % 4 is 3, it falls in that cell's gap.
    const uint8_t* row = image.pixels + (y / WindowView::kScale) * kLcdWidth;
    uint32_t* out = lcdPixels_ + y * kLcdWidthOnScreen;
    const bool gapRow = y % WindowView::kScale == WindowView::kScale - 1;
    for (int x = 0; x < kLcdWidthOnScreen; ++x) {
      const bool on = IsLitPixel(row[x / WindowView::kScale]);
      const bool gap = gapRow || x % WindowView::kScale == WindowView::kScale - 1;
      out[x] = on ? (gap ? litGap : lit) : (gap ? darkGap : dark);
    }
  }
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, lcd_);
  BitBlt(dc, kLcd.left, kLcd.top, kLcdWidthOnScreen, kLcdHeightOnScreen, source, 0, 0, SRCCOPY);
  // A bitmap can be selected into only one DC at a time, so lcd_ is taken out again for the next
  // paint to use.
  SelectObject(source, old);
  DeleteDC(source);
  if (!plugged) {
    const HGDIOBJ oldFont = SelectObject(dc, big_);
    Text(dc, L"U N P L U G G E D", kLcd, kMuted, DT_CENTER);
    // Paint goes on with its labels in body_, so the big font must not stay selected.
    SelectObject(dc, oldFont);
  }
}

void WindowPainter::PaintApplets(HDC dc, const EmulatorState& state) const {
  SelectObject(dc, bold_);
  Text(dc, L"Applets", RECT{16, kAppletsTop, 300, kAppletsTop + 22}, kText, DT_LEFT);
  SelectObject(dc, body_);
  // The left edges of the columns. A cell ends 8 pixels before the next column, so the number runs
  // from 130 to 172, and the last one ends at 704.
  const int columns[] = {24, 130, 180, 480, 580};
  const wchar_t* headings[] = {L"On display", L"#", L"Name", L"Priority", L"Image"};
  int top = kAppletsTop + 26;
  for (int c = 0; c < 5; ++c) {
    Text(dc, headings[c], RECT{columns[c], top, c < 4 ? columns[c + 1] - 8 : 704, top + kRowHeight},
         kMuted, DT_LEFT);
  }
  Fill(dc, RECT{16, top + kRowHeight, 704, top + kRowHeight + 1}, kRule);
  if (state.applets.empty()) {
    // An applet finds a restarted emulator only at its next call to the service, which the
    // flight applet makes when its next datagram comes.
    top += kRowHeight + 2;
    Text(dc, L"No applet is connected.", RECT{24, top, 704, top + kRowHeight}, kMuted, DT_LEFT);
    top += kRowHeight;
    Text(dc, L"An applet that ran before the emulator restarted reconnects with its next datagram.",
         RECT{24, top, 704, top + kRowHeight}, kMuted, DT_LEFT);
    return;
  }
  int row = 0;
  for (const AppletState& a : state.applets) {
    // Counted from the top of the table: one row height for the headings and two pixels for the
    // rule beneath them, then the rows so far.
    top = kAppletsTop + 26 + (row + 1) * kRowHeight + 2;
    // Reached only when there is an applet beyond the last row that fits, so exactly kMaxRows
    // applets get no such line. With three more than that it reads "and 3 more".
    if (row == kMaxRows) {
      Text(dc, L"and " + std::to_wstring(state.applets.size() - kMaxRows) + L" more",
           RECT{24, top, 704, top + kRowHeight}, kMuted, DT_LEFT);
      break;
    }
    const COLORREF colour = a.onDisplay ? kAccent : kText;
    if (a.onDisplay) {
      // The mark of the applet on display: a small triangle pointing at its row.
      const int mid = top + kRowHeight / 2;
      const POINT mark[] = {{columns[0], mid - 6}, {columns[0], mid + 6}, {columns[0] + 10, mid}};
      Triangle(dc, mark, kAccent);
    }
    const std::wstring cells[] = {L"", std::to_wstring(a.id), Widen(a.name),
                                  std::to_wstring(a.priority), a.hasImage ? L"yes" : L"no"};
    // Starts at 1 because the first column holds the triangle, not text; its empty cell only keeps
    // the indexes in step with columns.
    for (int c = 1; c < 5; ++c) {
      Text(dc, cells[c], RECT{columns[c], top, c < 4 ? columns[c + 1] - 8 : 704, top + kRowHeight},
           colour, DT_LEFT);
    }
    Fill(dc, RECT{16, top + kRowHeight, 704, top + kRowHeight + 1}, kRule);
    ++row;
  }
}
