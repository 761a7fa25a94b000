// The live view in the terminal the emulator runs in, and its keys (POSIX terminals only).
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/platform/EventLoop.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"
#include "tools/lcd-emulator/views/TerminalFrame.h"

// Keys: 1-4 tap soft buttons 0-3, c cycles equal applets, u unplugs or plugs, s writes a
// snapshot, p shows or hides the pairing QR code (with the web view on the network), q quits. Takes
// the terminal over (raw input, alternate screen) until destroyed.
class TerminalView : public EmulatorObserver {
 public:
  static constexpr int kRedrawMs = 50;

  // snapshots may be null. The view starts when Start succeeds.
  TerminalView(EmulatorCore& core, EventLoop& loop, SnapshotWriter* snapshots,
               TerminalFrameInfo info);
  ~TerminalView() override;
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // Whether standard input and output are a terminal: only then is there a view.
  static bool TerminalAvailable();
  // Takes the terminal over and starts reading keys; false when it cannot.
  bool Start();

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  void OnKey(char key);
  void Redraw();
  // The terminal's columns and rows, 0 x 0 when it does not say.
  static std::pair<int, int> TerminalSize();

  EmulatorCore& core_;
  EventLoop& loop_;
  SnapshotWriter* snapshots_;
  TerminalFrameInfo info_;
  std::atomic<bool> dirty_{true};
  bool started_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::pair<int, int> size_{};  // as last drawn
};
