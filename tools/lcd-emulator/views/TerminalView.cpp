// Raw terminal input, the alternate screen, and redrawing at most every kRedrawInterval.
#include "tools/lcd-emulator/views/TerminalView.h"

#include <boost/asio/post.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;

namespace {

// Takes over the terminal, turns keys into calls on the core, the snapshot writer or the event
// loop, and repaints the view when something has changed. Start saves the terminal's settings in
// this one shared variable, switches to raw input, and registers a key watcher and a tick with the
// loop. Changes only set dirty_, and the tick does the drawing, so a burst of changes costs one
// redraw per interval. The destructor gives the terminal back if Start had taken it over.
termios savedTerminal;

void WriteOut(const std::string& text) {
  // write may take only part of the text, so it goes on from where it stopped. A failure drops the
  // rest.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TerminalView::TerminalView(asio::io_context& io, EmulatorCore& core, SnapshotWriter* snapshots,
                           TerminalFrameInfo info, std::function<void()> quit)
    : core_(core),
      snapshots_(snapshots),
      info_(std::move(info)),
      quit_(std::move(quit)),
      input_(io),
      resized_(io),
      redraw_(io) {
  info_.snapshots = snapshots_ != nullptr;
}

TerminalView::~TerminalView() {
  *alive_ = false;
  if (!started_) return;
  ErrorCode ignored;
  input_.close(ignored);
  resized_.cancel(ignored);
  redraw_.cancel();
  // The duplicate shares standard input's flags: the shell after us gets them as they were.
  fcntl(STDIN_FILENO, F_SETFL, inputFlags_);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
  // Cursor back on, main screen back.
  WriteOut("\x1b[?25h\x1b[?1049l");
}

bool TerminalView::TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool TerminalView::Start() {
  if (!TerminalAvailable() || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return false;
  inputFlags_ = fcntl(STDIN_FILENO, F_GETFL);
  const int input = ::dup(STDIN_FILENO);
  if (input < 0) return false;
  ErrorCode failed;
  input_.assign(input, failed);
  if (failed) {
    ::close(input);
    return false;
  }
  termios raw = savedTerminal;
  // Keys one by one without echo; Ctrl-C still raises SIGINT, which ends the emulator cleanly.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // At least one key a read: with none waiting the read says "try again", not an end of input.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
  started_ = true;
  WriteOut("\x1b[?1049h\x1b[?25l\x1b[2J");
  resized_.add(SIGWINCH, failed);
  observing_ = core_.Observe(this);
  Redraw();
  ReadKeys();
  WatchSize();
  return true;
}

void TerminalView::ReadKeys() {
  input_.async_read_some(asio::buffer(keys_),
                         [this, alive = alive_](const ErrorCode& error, size_t n) {
                           if (!*alive || error == asio::error::operation_aborted) return;
                           // A terminal that went away (end of input, an error) leaves the view
                           // without keys.
                           if (error || n == 0) return;
                           for (size_t i = 0; i < n; ++i) OnKey(keys_[i]);
                           if (*alive) ReadKeys();
                         });
}

void TerminalView::WatchSize() {
  resized_.async_wait([this, alive = alive_](const ErrorCode& error, int) {
    if (!*alive || error) return;
    ScheduleRedraw();
    WatchSize();
  });
}

void TerminalView::OnEmulatorChanged(EmulatorChange) { ScheduleRedraw(); }

void TerminalView::ScheduleRedraw() {
  if (redrawScheduled_) return;
  redrawScheduled_ = true;
  redraw_.expires_at(lastDraw_ + kRedrawInterval);
  redraw_.async_wait([this, alive = alive_](const ErrorCode& error) {
    if (!*alive || error) return;
    Redraw();
  });
}

void TerminalView::OnKey(char key) {
  if (key >= '1' && key < '1' + EmulatorCore::kSoftButtons) {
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
    ScheduleRedraw();
  } else if (key == 'p' && !info_.pairingQr.empty()) {
    info_.showPairingQr = !info_.showPairingQr;
    ScheduleRedraw();
  } else if (key == 'q') {
    quit_();
  }
}

std::pair<int, int> TerminalView::TerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_col, size.ws_row};
}

void TerminalView::Redraw() {
  redrawScheduled_ = false;
  lastDraw_ = std::chrono::steady_clock::now();
  const auto [columns, rows] = TerminalSize();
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
