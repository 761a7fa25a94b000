// The emulator's desktop window: its thread, its input, Save PNG and Record.
#include "lcdsvc/SocketApi.h"  // winsock2.h, which must come before windows.h

#include <windows.h>

#include "tools/lcd-emulator/views/WindowView.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"
#include "tools/lcd-emulator/views/WindowLayout.h"
#include "tools/lcd-emulator/views/WindowPainter.h"

namespace {

constexpr wchar_t kClassName[] = L"FlightlcdEmulatorWindow";
// Without a sizing border or a maximize box the user cannot resize the window, so the layout's
// fixed coordinates always hold.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Posted by other threads: the core changed (at most one waits at a time), or Stop.
constexpr UINT kChangedMessage = WM_APP + 1;
// Stop has to ask by message, because only the thread that created a window can destroy it.
constexpr UINT kStopMessage = WM_APP + 2;
// Posted to itself: the network picker was clicked, and the menu opens once the click is over.
constexpr UINT kNetworkMenuMessage = WM_APP + 3;
constexpr int kNameTries = 9;  // per second: a second save or reel takes -2, -3, ...

// The name of a Save PNG or a Record made now, before its number and extension, e.g.
// lcd-20260101-120000.
std::string TimestampedName(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char name[48];
  // The expanded name must fit in 47 characters and its terminating zero, as strftime leaves the
  // buffer undefined otherwise; the lcd- form takes 19.
  std::strftime(name, sizeof name, format, &local);
  return name;
}

}  // namespace

WindowView::WindowView(EmulatorCore& core, WindowInfo info) : core_(core), info_(std::move(info)) {}

// The thread must be joined before the members go: it uses them, and destroying a joinable
// std::thread ends the program.
WindowView::~WindowView() { Stop(); }

bool WindowView::Start(boost::asio::io_context& io, std::function<void()> close,
                       std::string& error) {
  io_ = &io;
  close_ = std::move(close);
  // Observing starts before the window exists. A change in that time finds window_ null and posts
  // nothing, and the first paint reads the core's state for itself.
  observing_ = core_.Observe(this);
  std::promise<std::string> started;
  std::future<std::string> result = started.get_future();
  // The thread borrows the promise from this stack frame, which works because Start waits just
  // below for its result.
  thread_ = std::thread([this, &started] { Run(started); });
  // An empty string means the window is open. Otherwise Run is already returning, so the join that
  // follows is short.
  error = result.get();
  if (error.empty()) return true;
  thread_.join();
  observing_.Reset();
  return false;
}

// Clearing alive_ first turns any Save or Record still queued on the io_context into a no-op. This
// must not run on the window's thread, which would then join itself.
void WindowView::Stop() {
  *alive_ = false;
  observing_.Reset();
  if (!thread_.joinable()) return;
  // The window is null when the user has closed it already; its loop is then ending by itself, but
  // the thread still has to be joined.
  if (HWND window = window_.load()) PostMessageW(window, kStopMessage, 0, 0);
  thread_.join();
}

void WindowView::OnEmulatorChanged(EmulatorChange) {
  // Checked before the repaint, so that a note about a reel that has ended is ready when the
  // window paints.
  CheckReel();
  Repaint();
}

void WindowView::Repaint() {
  // One posted message at a time: a flood of images costs one repaint per turn of the loop.
  HWND window = window_.load();
  // exchange returns the former value, so only the caller that turns the flag on posts. Testing
  // window first keeps the flag clear while there is no window to clear it again.
  if (window && !repaintPosted_.exchange(true)) PostMessageW(window, kChangedMessage, 0, 0);
}

// The body of the window's thread. Every way through must set the promise once, or Start would
// wait forever.
void WindowView::Run(std::promise<std::string>& started) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WindowView::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  // The class outlives a view, so finding it registered by an earlier one in this process is no
  // failure.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    started.set_value("the window class cannot be registered (error " +
                      std::to_string(GetLastError()) + ")");
    return;
  }
  // Made on this thread and before the window, because its width decides the window's size and the
  // first WM_PAINT uses it.
  painter_ = std::make_unique<WindowPainter>(info_.phoneAddresses);
  RECT frame{0, 0, painter_->Width(), kClientHeight};
  // Turns the wanted client area into the whole window's rectangle. Its left and top become
  // negative, hence the subtractions in the call below.
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, this);
  if (!window) {
    started.set_value("the window cannot be opened (error " + std::to_string(GetLastError()) + ")");
    painter_.reset();
    return;
  }
  window_ = window;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  started.set_value(std::string());
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  painter_.reset();
}

intptr_t __stdcall WindowView::WindowProc(HWND__* window, unsigned message, uintptr_t wParam,
                                          intptr_t lParam) {
  // WM_NCCREATE brings the this pointer given to CreateWindowExW, which is stored with the window.
  // Messages that come before it find no view and go to DefWindowProcW.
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
  // The cast restores the sign: with the mouse captured, a point left of the window is negative,
  // and -5 would otherwise read as 65531.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case kChangedMessage:
      // Cleared before the window is invalidated and painted, so a change that arrives during the
      // paint posts a message of its own and is not lost.
      repaintPosted_ = false;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kStopMessage:
      DestroyWindow(window);
      return 0;
    case kNetworkMenuMessage:
      PickNetwork(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      // Drawn off screen first, so that a repaint never flickers.
      const HDC memory = CreateCompatibleDC(dc);
      const HBITMAP canvas = CreateCompatibleBitmap(dc, painter_->Width(), kClientHeight);
      const HGDIOBJ old = SelectObject(memory, canvas);
      painter_->Paint(memory, core_.State(), core_.ShownImage(), info_, Note(), recording_);
      BitBlt(dc, 0, 0, painter_->Width(), kClientHeight, memory, 0, 0, SRCCOPY);
      // The canvas must leave the memory DC before it can be deleted.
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
      // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case clears
      // mouseAction_, and the click would do nothing.
      OnMouseUp(x, y);
      ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // Also reached when something else takes the capture during a press: the soft button is let
      // go and a pending action is dropped.
      if (mouseButton_ >= 0) LetGo(mouseButton_);
      mouseButton_ = -1;
      mouseAction_ = Action::kNone;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      int button = -1;
      // The virtual-key codes of the digits equal their characters, so '3' gives button 2.
      if (wParam >= '1' && wParam <= '4') button = static_cast<int>(wParam - '1');
      if (wParam >= VK_NUMPAD1 && wParam <= VK_NUMPAD4)
        button = static_cast<int>(wParam - VK_NUMPAD1);
      if (button < 0) break;
      // Bit 30 says that the key was already down, which marks auto-repeat. It is always set for
      // WM_KEYUP, so it is consulted only for a press.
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
      // Reached both when the user closes the window and when Stop does. Held buttons are released
      // first, so the core is not left with one down, and close_ is posted in either case.
      LetGoAll();
      window_ = nullptr;
      Post(close_);
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void WindowView::OnMouseDown(HWND window, int x, int y) {
  for (int b = 0; b < EmulatorCore::kSoftButtons; ++b) {
    if (Inside(SoftButtonRect(b), x, y)) {
      // The capture delivers the release even when the mouse has left the window, so the button
      // cannot stay held.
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
  if (x >= kClientWidth && Inside(kNetworkPicker, x, y) && info_.phoneAddresses.size() > 1) {
    return Action::kNetwork;
  }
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
  // The mouse and a key share this flag, so the core gets presses and releases strictly in turn.
  // If both hold one button, only the first press is posted and the first release ends it.
  if (held_[static_cast<size_t>(button)]) return;
  held_[static_cast<size_t>(button)] = true;
  // The press's moment is taken here, not when the core's thread gets to it.
  const auto now = EmulatorCore::Clock::now();
  // Captures the core and not this, so the work may still run after the view is gone; the core has
  // to outlive it.
  Post([&core = core_, button, now] { core.HoldButton(button, now); });
}

void WindowView::LetGo(int button) {
  if (!held_[static_cast<size_t>(button)]) return;
  held_[static_cast<size_t>(button)] = false;
  Post([&core = core_, button] { core.LetGoButton(button); });
}

void WindowView::LetGoAll() {
  for (int b = 0; b < EmulatorCore::kSoftButtons; ++b) LetGo(b);
}

void WindowView::Post(std::function<void()> work) {
  // Does nothing before Start has set io_, or for an empty function, so close_ may be empty.
  if (io_ && work) boost::asio::post(*io_, std::move(work));
}

void WindowView::Act(Action action) {
  if (action == Action::kPlug) {
    Post([&core = core_] {
      // Asked when the work runs, not at the click, so two quick clicks toggle twice whatever the
      // window last showed.
      if (core.IsPlugged()) {
        core.Unplug();
      } else {
        core.Plug();
      }
    });
    return;
  }
  if (action == Action::kNetwork) {
    if (HWND window = window_.load()) PostMessageW(window, kNetworkMenuMessage, 0, 0);
    return;
  }
  // Files are written, and reels started and stopped, where the core is driven.
  Post([this, alive = alive_, action] {
    // Tested before anything of this is touched, since the view may be gone by now; the shared
    // flag outlives it. The flag is a plain bool, so Stop must run on the io_context's thread too.
    if (!*alive) return;
    if (action == Action::kSave) Save();
    if (action == Action::kRecord) Record();
    Repaint();
  });
}

void WindowView::SetNote(std::wstring note) {
  // Notes are set on the io_context's thread and read by the window's while painting, so both take
  // the lock and Note returns a copy.
  std::lock_guard<std::mutex> lock(noteMutex_);
  note_ = std::move(note);
}

std::wstring WindowView::Note() const {
  std::lock_guard<std::mutex> lock(noteMutex_);
  return note_;
}

void WindowView::Save() {
  const std::string stem = JoinPath(info_.saveDirectory, TimestampedName("lcd-%Y%m%d-%H%M%S"));
  const std::string path = WriteNumberedFile(
      stem, ".png", EncodeDeviceBitmapPng(core_.ShownImage(), kScale), kNameTries);
  SetNote(path.empty() ? L"cannot write " + WindowPainter::Widen(stem) + L".png: " +
                             WindowPainter::Widen(std::strerror(errno))
                       : L"saved " + WindowPainter::Widen(path));
}

void WindowView::Record() {
  if (reel_) {
    const ReelRecorder::Id id = reel_;
    // Cleared before Stop, for the same reason as in CheckReel.
    reel_ = 0;
    recording_ = false;
    const std::optional<ReelResult> result = info_.reels->Stop(id);
    if (!result) return;
    SetNote(result->message.empty() ? L"reel saved: " + WindowPainter::Widen(reelPath_) + L" (" +
                                          std::to_wstring(result->frames) + L" frames, " +
                                          std::to_wstring(result->bytes) + L" bytes)"
                                    : WindowPainter::Widen(result->message));
    return;
  }
  const std::string stem = JoinPath(info_.saveDirectory, TimestampedName("reel-%Y%m%d-%H%M%S"));
  std::string error;
  for (int n = 1; n <= kNameTries; ++n) {
    reelPath_ = NumberedName(stem, n, ".png");
    // With an error_code the query does not throw, and symlink_status does not follow links, so
    // even a dangling link counts as a taken name.
    std::error_code unknown;
    // The reel's own creation refuses a file that is there; this only looks for a free name.
    if (n < kNameTries && std::filesystem::exists(std::filesystem::symlink_status(
                              std::filesystem::u8path(reelPath_), unknown))) {
      continue;
    }
    // The last name is tried without looking first, so StartFile is reached on every path and
    // supplies the error when all names are taken: with 1 to 8 in use, the ninth goes straight to
    // it.
    reel_ = info_.reels->StartFile(reelPath_, error);
    break;
  }
  // reel_ belongs to the io_context's thread; this atomic copy of its state is what the paint
  // reads.
  recording_ = reel_ != 0;
  SetNote(reel_ ? L"recording to " + WindowPainter::Widen(reelPath_) + L" (Stop ends it)"
                : WindowPainter::Widen(error));
}

void WindowView::PickNetwork(HWND window) {
  const HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (size_t i = 0; i < info_.phoneAddresses.size(); ++i) {
    // The tab sets the adapter's name apart, right-aligned as a menu does.
    const std::wstring name = WindowPainter::NetworkName(info_.phoneAddresses[i].network, L"\t");
    // Item ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed without a
    // choice.
    AppendMenuW(menu, MF_STRING | (i == painter_->Picked() ? MF_CHECKED : MF_UNCHECKED), i + 1,
                name.c_str());
  }
  POINT corner{kNetworkPicker.left, kNetworkPicker.bottom};
  ClientToScreen(window, &corner);
  // TPM_RETURNCMD makes the call wait and return the chosen id. Its own message loop still
  // dispatches messages, so the window keeps repainting while the menu is open.
  const int chosen = TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x,
      corner.y, 0, window, nullptr);
  DestroyMenu(menu);
  if (chosen <= 0) return;
  painter_->Pick(static_cast<size_t>(chosen - 1));
  InvalidateRect(window, nullptr, FALSE);
}

void WindowView::CheckReel() {
  // A reel_ other than zero implies a recorder, since only Record sets it, so info_.reels needs no
  // test of its own.
  if (!reel_ || info_.reels->IsRecording(reel_)) return;
  // Let go first: stopping it reports a change, which comes back here.
  const ReelRecorder::Id id = reel_;
  reel_ = 0;
  recording_ = false;
  const std::optional<ReelResult> result = info_.reels->Stop(id);
  if (result) SetNote(WindowPainter::Widen(result->message));
}
