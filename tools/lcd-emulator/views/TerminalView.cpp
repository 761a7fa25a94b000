// Raw terminal input, the alternate screen, and redrawing at most every kRedrawMs.
#include "tools/lcd-emulator/views/TerminalView.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

termios savedTerminal;

void WriteOut(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TerminalView::TerminalView(EmulatorCore& core, EventLoop& loop, SnapshotWriter* snapshots,
                           TerminalFrameInfo info)
    : core_(core), loop_(loop), snapshots_(snapshots), info_(std::move(info)) {
  info_.snapshots = snapshots_ != nullptr;
}

TerminalView::~TerminalView() {
  if (!started_) return;
  loop_.Unwatch(STDIN_FILENO);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
  // Cursor back on, main screen back.
  WriteOut("\x1b[?25h\x1b[?1049l");
}

bool TerminalView::TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool TerminalView::Start() {
  if (!TerminalAvailable() || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return false;
  termios raw = savedTerminal;
  // Keys one by one without echo; Ctrl-C still raises SIGINT, which ends the emulator cleanly.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
  started_ = true;
  WriteOut("\x1b[?1049h\x1b[?25l\x1b[2J");
  loop_.Watch(STDIN_FILENO, POLLIN, [this](short) {
    char keys[16];
    const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
    for (ssize_t i = 0; i < n; ++i) OnKey(keys[i]);
  });
  loop_.AddTick([this](std::chrono::steady_clock::time_point now) {
    if (TerminalSize() != size_) dirty_ = true;
    if (dirty_ && now - lastDraw_ >= std::chrono::milliseconds(kRedrawMs)) {
      lastDraw_ = now;
      Redraw();
    }
  });
  return true;
}

void TerminalView::OnEmulatorChanged(EmulatorChange) { dirty_ = true; }

void TerminalView::OnKey(char key) {
  if (key >= '1' && key <= '4') {
    core_.TapButton(key - '1', EmulatorCore::Clock::now());
  } else if (key == 'c') {
    core_.CycleEqualApplets();
  } else if (key == 'u') {
    if (core_.IsPlugged()) {
      core_.Unplug();
    } else {
      core_.Plug();
    }
  } else if (key == 's') {
    const std::string path = snapshots_ ? snapshots_->WriteCurrent() : std::string();
    info_.note = !snapshots_    ? "no snapshot directory: start with --snapshot-dir DIR"
                 : path.empty() ? "cannot write a snapshot"
                                : "snapshot: " + path;
    dirty_ = true;
  } else if (key == 'p' && !info_.pairingQr.empty()) {
    info_.showPairingQr = !info_.showPairingQr;
    dirty_ = true;
  } else if (key == 'q') {
    loop_.Stop();
  }
}

std::pair<int, int> TerminalView::TerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_col, size.ws_row};
}

void TerminalView::Redraw() {
  dirty_ = false;
  size_ = TerminalSize();
  const auto [columns, rows] = size_;
  // A terminal that does not tell its size gets the frame.
  const bool tooSmall =
      columns > 0 && rows > 0 && (columns < kTerminalColumns || rows < kTerminalRows);
  std::string screen = "\x1b[H";
  for (const std::string& line :
       tooSmall ? RenderTerminalTooSmall(columns, rows)
                : RenderTerminalFrame(core_.State(), core_.ShownImage(), info_)) {
    screen += line + "\x1b[K\r\n";
  }
  screen += "\x1b[J";
  WriteOut(screen);
}
