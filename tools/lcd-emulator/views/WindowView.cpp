// The emulator's desktop window: its thread, its input, and its painting with GDI.
#include "lcdsvc/SocketApi.h"  // winsock2.h, which must come before windows.h

#include <windows.h>

#include "tools/lcd-emulator/views/WindowView.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"
#include "tools/lcd-emulator/views/TerminalFrame.h"
#include "tools/lcd-emulator/web/QrCode.h"

namespace {

constexpr wchar_t kClassName[] = L"FlightlcdEmulatorWindow";
constexpr wchar_t kTitle[] = L"LCD service emulator";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Posted by other threads: the core changed (at most one waits at a time), or Stop.
constexpr UINT kChangedMessage = WM_APP + 1;
constexpr UINT kStopMessage = WM_APP + 2;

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
constexpr int kNameTries = 9;  // per second: a second save or reel takes -2, -3, ...
// Above the LCD, in the panel: the stale picture's note.
constexpr RECT kStaleNote = {40, 49, 680, 66};
constexpr RECT kNote = {16, 358, 704, 378};
constexpr int kAppletsTop = 388, kRowHeight = 24, kMaxRows = 6;
constexpr RECT kPhonePanel = {kClientWidth, 48, kClientWidth + kPhoneWidth - 16, 584};
constexpr int kPhoneInset = 16;
// The most the QR code, quiet zone included, takes across; its modules are whole pixels.
constexpr int kQrMaxSide = kPhonePanel.right - kPhonePanel.left - 2 * kPhoneInset;
constexpr int kPhoneLineHeight = 19;

// Colours of the panel and of the LCD: lit cells bright on a dark backlight.
const COLORREF kBackground = RGB(0x15, 0x17, 0x1b);
const COLORREF kPanelColour = RGB(0x22, 0x25, 0x2b);
const COLORREF kText = RGB(0xd8, 0xdc, 0xe3);
const COLORREF kMuted = RGB(0x8a, 0x91, 0x9c);
const COLORREF kAccent = RGB(0x8f, 0xd0, 0xff);
const COLORREF kRule = RGB(0x2c, 0x30, 0x38);
const COLORREF kWarning = RGB(0xf0, 0xc0, 0x60);
const COLORREF kRecording = RGB(0x8a, 0x2a, 0x24);
constexpr uint32_t kLitCell = 0xbee4ff, kDarkCell = 0x10285a;
constexpr uint32_t kUnpluggedLit = 0x46525e, kUnpluggedDark = 0x080f1e;

RECT SoftButtonRect(int button) {
  const int centre = kLcd.left + kLcdWidthOnScreen * (2 * button + 1) / 8;
  return RECT{centre - kSoftWidth / 2, kSoftTop, centre + kSoftWidth / 2, kSoftTop + kSoftHeight};
}

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The name of a Save PNG or a Record made now, before its number and extension, e.g.
// lcd-20260101-120000.
std::string TimestampedName(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char name[48];
  std::strftime(name, sizeof name, format, &local);
  return name;
}

// The cell's gap (its last row and column) is the colour at 78 %.
uint32_t Darker(uint32_t rgb) {
  const auto part = [rgb](int shift) { return ((rgb >> shift & 0xff) * 78 / 100) << shift; };
  return part(16) | part(8) | part(0);
}

std::wstring Widen(const std::string& utf8) {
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

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Rounded(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF edge) {
  SetDCBrushColor(dc, fill);
  SetDCPenColor(dc, edge);
  const HGDIOBJ brush = SelectObject(dc, GetStockObject(DC_BRUSH));
  const HGDIOBJ pen = SelectObject(dc, GetStockObject(DC_PEN));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
}

void Text(HDC dc, const std::wstring& text, RECT r, COLORREF colour, UINT format) {
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// A 32-bit picture whose rows run top down, as an image's do; null when GDI has no room for it.
HBITMAP TopDownBitmap(int width, int height, uint32_t*& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  pixels = static_cast<uint32_t*>(bits);
  return bitmap;
}

// The address in lines no wider than width. It has no spaces to break at: it breaks before its
// query (the pairing code), and a part too wide for one line is cut into lines of equal length,
// so that the code reads in even halves rather than as a long line and a stray end.
std::vector<std::wstring> AddressLines(HDC dc, const std::wstring& address, int width) {
  std::vector<std::wstring> lines;
  const size_t query = address.find(L'?');
  for (std::wstring part :
       {address.substr(0, query), query == std::wstring::npos ? L"" : address.substr(query)}) {
    if (part.empty()) continue;
    SIZE size{};
    GetTextExtentPoint32W(dc, part.c_str(), static_cast<int>(part.size()), &size);
    const size_t count = static_cast<size_t>(std::max<LONG>(1, (size.cx + width - 1) / width));
    const size_t length = (part.size() + count - 1) / count;
    for (size_t start = 0; start < part.size(); start += length) {
      lines.push_back(part.substr(start, length));
    }
  }
  return lines;
}

}  // namespace

// The window thread's drawing objects: fonts, the LCD's picture at screen size and the pairing
// address's QR code.
struct WindowView::Gdi {
  HFONT title = nullptr;
  HFONT body = nullptr;
  HFONT bold = nullptr;
  HFONT big = nullptr;
  HBITMAP lcd = nullptr;
  uint32_t* lcdPixels = nullptr;
  HBITMAP qr = nullptr;
  int qrSide = 0;
  std::wstring address;  // for a phone; empty: no phone panel
  int width = kClientWidth;

  explicit Gdi(const std::string& pairingAddress) {
    const auto font = [](int height, int weight) {
      return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    };
    title = font(20, FW_BOLD);
    body = font(15, FW_NORMAL);
    bold = font(16, FW_BOLD);
    big = font(28, FW_NORMAL);
    lcd = TopDownBitmap(kLcdWidthOnScreen, kLcdHeightOnScreen, lcdPixels);
    if (pairingAddress.empty()) return;
    address = Widen(pairingAddress);
    width = kClientWidth + kPhoneWidth;
    QrCode code;
    if (code.Encode(pairingAddress)) MakeQr(code);
  }
  ~Gdi() {
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(title), static_cast<HGDIOBJ>(body), static_cast<HGDIOBJ>(bold),
          static_cast<HGDIOBJ>(big), static_cast<HGDIOBJ>(lcd), static_cast<HGDIOBJ>(qr)}) {
      if (object) DeleteObject(object);
    }
  }
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;

  // Everything the window shows, drawn into dc (the client area's size).
  void Paint(HDC dc, const EmulatorState& state, const DeviceBitmap& image, const WindowInfo& info,
             const std::wstring& note, bool recording) const;

 private:
  // The QR code black on white, quiet zone included, each module the same whole number of pixels.
  void MakeQr(const QrCode& code);
  void PaintLcd(HDC dc, const DeviceBitmap& image, bool plugged) const;
  void PaintApplets(HDC dc, const EmulatorState& state) const;
  void PaintPhone(HDC dc) const;
};

void WindowView::Gdi::MakeQr(const QrCode& code) {
  const int modules = code.Size() + 2 * QrCode::kQuietZone;
  const int scale = kQrMaxSide / modules;
  if (scale < 1) return;
  qrSide = modules * scale;
  uint32_t* pixels = nullptr;
  qr = TopDownBitmap(qrSide, qrSide, pixels);
  if (!qr) return;
  for (int y = 0; y < qrSide; ++y) {
    for (int x = 0; x < qrSide; ++x) {
      const bool dark = code.Dark(x / scale - QrCode::kQuietZone, y / scale - QrCode::kQuietZone);
      pixels[y * qrSide + x] = dark ? 0x000000 : 0xffffff;
    }
  }
}

void WindowView::Gdi::Paint(HDC dc, const EmulatorState& state, const DeviceBitmap& image,
                            const WindowInfo& info, const std::wstring& note,
                            bool recording) const {
  const HGDIOBJ oldFont = SelectObject(dc, title);
  SetBkMode(dc, TRANSPARENT);
  Fill(dc, RECT{0, 0, width, kClientHeight}, kBackground);
  Text(dc, kTitle, RECT{16, 10, 400, 40}, kText, DT_LEFT);
  SelectObject(dc, body);
  Text(dc,
       L"service 127.0.0.1:" + std::to_wstring(info.servicePort) + L"   control 127.0.0.1:" +
           std::to_wstring(info.controlPort),
       RECT{360, 10, 704, 40}, kMuted, DT_RIGHT);

  Rounded(dc, kPanel, 22, kPanelColour, RGB(0x1a, 0x1c, 0x21));
  if (state.staleSeconds > 0) {
    const std::string stale = StaleNote(state.staleSeconds);
    Text(dc, std::wstring(stale.begin(), stale.end()), kStaleNote, kWarning, DT_RIGHT);
  }
  PaintLcd(dc, image, state.plugged);
  for (int b = 0; b < 4; ++b) {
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
  if (info.reels) {
    Rounded(dc, kRecordButton, 10, recording ? kRecording : RGB(0x2a, 0x2e, 0x35),
            recording ? RGB(0xe0, 0x60, 0x50) : RGB(0x3c, 0x42, 0x4c));
    Text(dc, recording ? L"Stop" : L"Record", kRecordButton, kText, DT_CENTER);
  }
  Text(dc, L"Keys 1\u20134 hold soft buttons 0\u20133.", RECT{460, 326, 704, 352}, kMuted,
       DT_RIGHT);
  Text(dc, note, kNote, kMuted, DT_LEFT);
  PaintApplets(dc, state);
  if (!address.empty()) PaintPhone(dc);
  SelectObject(dc, oldFont);
}

void WindowView::Gdi::PaintPhone(HDC dc) const {
  Rounded(dc, kPhonePanel, 22, kPanelColour, RGB(0x1a, 0x1c, 0x21));
  const int left = kPhonePanel.left + kPhoneInset, right = kPhonePanel.right - kPhoneInset;
  SelectObject(dc, bold);
  Text(dc, L"On a phone or tablet", RECT{left, kPhonePanel.top + 12, right, kPhonePanel.top + 36},
       kText, DT_LEFT);
  int top = kPhonePanel.top + 44;
  if (qr) {
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, qr);
    BitBlt(dc, left + (right - left - qrSide) / 2, top, qrSide, qrSide, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    top += qrSide + 12;
  }
  SelectObject(dc, body);
  for (const std::wstring& line : AddressLines(dc, address, right - left)) {
    Text(dc, line, RECT{left, top, right, top + kPhoneLineHeight}, kAccent, DT_LEFT);
    top += kPhoneLineHeight;
  }
  const std::wstring how =
      L"Scan the code with the phone's camera, or open the address in its browser. The phone "
      L"must be on the same network as this computer.";
  RECT r{left, top + 10, right, kPhonePanel.bottom - 12};
  SetTextColor(dc, kMuted);
  DrawTextW(dc, how.c_str(), static_cast<int>(how.size()), &r,
            DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void WindowView::Gdi::PaintLcd(HDC dc, const DeviceBitmap& image, bool plugged) const {
  // A glow of the backlight around a dark bezel.
  for (int ring = 4; ring >= 1; --ring) {
    const int k = 5 - ring;
    const RECT r{kLcd.left - 2 - ring, kLcd.top - 2 - ring, kLcd.right + 2 + ring,
                 kLcd.bottom + 2 + ring};
    Fill(dc, r, plugged ? RGB(0x22 + k * 9, 0x25 + k * 17, 0x2b + k * 30) : RGB(0x22, 0x25, 0x2b));
  }
  Fill(dc, RECT{kLcd.left - 2, kLcd.top - 2, kLcd.right + 2, kLcd.bottom + 2},
       RGB(0x0a, 0x0c, 0x10));
  if (!lcd) return;
  const uint32_t lit = plugged ? kLitCell : kUnpluggedLit;
  const uint32_t dark = plugged ? kDarkCell : kUnpluggedDark;
  const uint32_t litGap = Darker(lit), darkGap = Darker(dark);
  GdiFlush();
  for (int y = 0; y < kLcdHeightOnScreen; ++y) {
    const uint8_t* row = image.pixels + (y / kScale) * kLcdWidth;
    uint32_t* out = lcdPixels + y * kLcdWidthOnScreen;
    const bool gapRow = y % kScale == kScale - 1;
    for (int x = 0; x < kLcdWidthOnScreen; ++x) {
      const bool on = IsLitPixel(row[x / kScale]);
      const bool gap = gapRow || x % kScale == kScale - 1;
      out[x] = on ? (gap ? litGap : lit) : (gap ? darkGap : dark);
    }
  }
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, lcd);
  BitBlt(dc, kLcd.left, kLcd.top, kLcdWidthOnScreen, kLcdHeightOnScreen, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  if (!plugged) {
    const HGDIOBJ oldFont = SelectObject(dc, big);
    Text(dc, L"U N P L U G G E D", kLcd, kMuted, DT_CENTER);
    SelectObject(dc, oldFont);
  }
}

void WindowView::Gdi::PaintApplets(HDC dc, const EmulatorState& state) const {
  SelectObject(dc, bold);
  Text(dc, L"Applets", RECT{16, kAppletsTop, 300, kAppletsTop + 22}, kText, DT_LEFT);
  SelectObject(dc, body);
  const int columns[] = {24, 130, 180, 480, 580};
  const wchar_t* headings[] = {L"On display", L"#", L"Name", L"Priority", L"Image"};
  int top = kAppletsTop + 26;
  for (int c = 0; c < 5; ++c) {
    Text(dc, headings[c], RECT{columns[c], top, c < 4 ? columns[c + 1] - 8 : 704, top + kRowHeight},
         kMuted, DT_LEFT);
  }
  Fill(dc, RECT{16, top + kRowHeight, 704, top + kRowHeight + 1}, kRule);
  if (state.applets.empty()) {
    top += kRowHeight + 2;
    Text(dc, L"No applet is connected.", RECT{24, top, 704, top + kRowHeight}, kMuted, DT_LEFT);
    return;
  }
  int row = 0;
  for (const AppletState& a : state.applets) {
    top = kAppletsTop + 26 + (row + 1) * kRowHeight + 2;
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
      SetDCBrushColor(dc, kAccent);
      SetDCPenColor(dc, kAccent);
      const HGDIOBJ brush = SelectObject(dc, GetStockObject(DC_BRUSH));
      const HGDIOBJ pen = SelectObject(dc, GetStockObject(DC_PEN));
      Polygon(dc, mark, 3);
      SelectObject(dc, pen);
      SelectObject(dc, brush);
    }
    const std::wstring cells[] = {L"", std::to_wstring(a.id), Widen(a.name),
                                  std::to_wstring(a.priority), a.hasImage ? L"yes" : L"no"};
    for (int c = 1; c < 5; ++c) {
      Text(dc, cells[c], RECT{columns[c], top, c < 4 ? columns[c + 1] - 8 : 704, top + kRowHeight},
           colour, DT_LEFT);
    }
    Fill(dc, RECT{16, top + kRowHeight, 704, top + kRowHeight + 1}, kRule);
    ++row;
  }
}

WindowView::WindowView(EmulatorCore& core, WindowInfo info) : core_(core), info_(std::move(info)) {}

WindowView::~WindowView() { Stop(); }

bool WindowView::Start(std::string& error) {
  std::promise<std::string> started;
  std::future<std::string> result = started.get_future();
  thread_ = std::thread([this, &started] { Run(started); });
  error = result.get();
  if (error.empty()) return true;
  thread_.join();
  return false;
}

void WindowView::Stop() {
  if (!thread_.joinable()) return;
  if (HWND window = window_.load()) PostMessageW(window, kStopMessage, 0, 0);
  thread_.join();
}

void WindowView::OnEmulatorChanged(EmulatorChange) {
  // One posted message at a time: a flood of images costs one repaint per turn of the loop.
  HWND window = window_.load();
  if (window && !repaintPosted_.exchange(true)) PostMessageW(window, kChangedMessage, 0, 0);
}

void WindowView::Run(std::promise<std::string>& started) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WindowView::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    started.set_value("the window class cannot be registered (error " +
                      std::to_string(GetLastError()) + ")");
    return;
  }
  gdi_ = std::make_unique<Gdi>(info_.pairingAddress);
  RECT frame{0, 0, gdi_->width, kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, this);
  if (!window) {
    started.set_value("the window cannot be opened (error " + std::to_string(GetLastError()) + ")");
    gdi_.reset();
    return;
  }
  window_ = window;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  started.set_value(std::string());
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  gdi_.reset();
}

intptr_t __stdcall WindowView::WindowProc(HWND__* window, unsigned message, uintptr_t wParam,
                                          intptr_t lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<WindowView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return view ? view->HandleMessage(window, message, wParam, lParam)
              : DefWindowProcW(window, message, wParam, lParam);
}

intptr_t WindowView::HandleMessage(HWND window, unsigned message, uintptr_t wParam,
                                   intptr_t lParam) {
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case kChangedMessage:
      repaintPosted_ = false;
      CheckReel();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kStopMessage:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      // Drawn off screen first, so that a repaint never flickers.
      const HDC memory = CreateCompatibleDC(dc);
      const HBITMAP canvas = CreateCompatibleBitmap(dc, gdi_->width, kClientHeight);
      const HGDIOBJ old = SelectObject(memory, canvas);
      gdi_->Paint(memory, core_.State(), core_.ShownImage(), info_, note_, reel_ != 0);
      BitBlt(dc, 0, 0, gdi_->width, kClientHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(canvas);
      DeleteDC(memory);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      OnMouseDown(window, x, y);
      return 0;
    case WM_LBUTTONUP:
      OnMouseUp(x, y);
      ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      if (mouseButton_ >= 0) LetGo(mouseButton_);
      mouseButton_ = -1;
      mouseAction_ = Action::kNone;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      int button = -1;
      if (wParam >= '1' && wParam <= '4') button = static_cast<int>(wParam - '1');
      if (wParam >= VK_NUMPAD1 && wParam <= VK_NUMPAD4)
        button = static_cast<int>(wParam - VK_NUMPAD1);
      if (button < 0) break;
      const bool repeat = (lParam & (1 << 30)) != 0;
      if (message == WM_KEYUP) {
        LetGo(button);
      } else if (!repeat) {
        Hold(button);
      }
      return 0;
    }
    case WM_KILLFOCUS:
      // The key or mouse release will go elsewhere: let every held button go now.
      LetGoAll();
      return 0;
    case WM_DESTROY:
      LetGoAll();
      window_ = nullptr;
      closed_ = true;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void WindowView::OnMouseDown(HWND window, int x, int y) {
  for (int b = 0; b < 4; ++b) {
    if (Inside(SoftButtonRect(b), x, y)) {
      SetCapture(window);
      mouseButton_ = b;
      Hold(b);
      return;
    }
  }
  const Action action = ActionAt(x, y);
  if (action == Action::kNone) return;
  SetCapture(window);
  mouseAction_ = action;
}

WindowView::Action WindowView::ActionAt(int x, int y) const {
  if (Inside(kPlugButton, x, y)) return Action::kPlug;
  if (Inside(kSaveButton, x, y)) return Action::kSave;
  if (Inside(kRecordButton, x, y) && info_.reels) return Action::kRecord;
  return Action::kNone;
}

void WindowView::OnMouseUp(int x, int y) {
  if (mouseButton_ >= 0) LetGo(mouseButton_);
  mouseButton_ = -1;
  // An action happens when the mouse lets go over the button it pressed.
  const Action action = mouseAction_;
  mouseAction_ = Action::kNone;
  if (action != Action::kNone && ActionAt(x, y) == action) Act(action);
}

void WindowView::Hold(int button) {
  if (heldSince_[static_cast<size_t>(button)]) return;
  heldSince_[static_cast<size_t>(button)] = EmulatorCore::Clock::now();
  core_.PressButton(button);
}

void WindowView::LetGo(int button) {
  auto& since = heldSince_[static_cast<size_t>(button)];
  if (!since) return;
  // As a tap from the moment of the press, so that a short click is read before it ends.
  core_.TapButton(button, *since);
  since.reset();
}

void WindowView::LetGoAll() {
  for (int b = 0; b < 4; ++b) LetGo(b);
}

void WindowView::Act(Action action) {
  if (action == Action::kPlug) {
    if (core_.IsPlugged()) {
      core_.Unplug();
    } else {
      core_.Plug();
    }
    return;
  }
  if (action == Action::kSave) Save();
  if (action == Action::kRecord) Record();
  if (HWND window = window_.load()) InvalidateRect(window, nullptr, FALSE);
}

void WindowView::Save() {
  const std::string stem = info_.saveDirectory + "/" + TimestampedName("lcd-%Y%m%d-%H%M%S");
  const std::string path = WriteNumberedFile(
      stem, ".png", EncodeDeviceBitmapPng(core_.ShownImage(), kScale), kNameTries);
  note_ = path.empty() ? L"cannot write " + Widen(stem) + L".png: " + Widen(std::strerror(errno))
                       : L"saved " + Widen(path);
}

void WindowView::Record() {
  if (reel_) {
    const std::optional<ReelResult> result = info_.reels->Stop(reel_);
    reel_ = 0;
    if (!result) return;
    note_ = result->message.empty()
                ? L"reel saved: " + Widen(reelPath_) + L" (" + std::to_wstring(result->frames) +
                      L" frames, " + std::to_wstring(result->bytes) + L" bytes)"
                : Widen(result->message);
    return;
  }
  const std::string stem = info_.saveDirectory + "/" + TimestampedName("reel-%Y%m%d-%H%M%S");
  std::string error;
  for (int n = 1; n <= kNameTries; ++n) {
    reelPath_ = NumberedName(stem, n, ".png");
    std::error_code unknown;
    // The reel's own creation refuses a file that is there; this only looks for a free name.
    if (n < kNameTries &&
        std::filesystem::exists(std::filesystem::symlink_status(reelPath_, unknown))) {
      continue;
    }
    reel_ = info_.reels->StartFile(reelPath_, error);
    break;
  }
  note_ = reel_ ? L"recording to " + Widen(reelPath_) + L" (Stop ends it)" : Widen(error);
}

void WindowView::CheckReel() {
  if (!reel_ || info_.reels->IsRecording(reel_)) return;
  const std::optional<ReelResult> result = info_.reels->Stop(reel_);
  reel_ = 0;
  if (result) note_ = Widen(result->message);
}
