// The live view in the terminal the emulator runs in, and its keys (POSIX terminals only).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"
#include "tools/lcd-emulator/views/LocalView.h"
#include "tools/lcd-emulator/views/TerminalFrame.h"

// Keys: 1-4 tap soft buttons 0-3, c cycles equal applets, u unplugs or plugs, s writes a
// snapshot, p shows or hides the pairing QR code (with the web view on the network), q quits.
// Takes the terminal over (raw input, alternate screen) until destroyed. Its keys, its redraws
// and the terminal's changes of size come on the io_context, and nothing else: an idle view
// wakes nobody.
class TerminalView : public LocalView, public EmulatorObserver {
 public:
  // Changes closer together than this are drawn together.
  static constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

  // snapshots may be null; quit is what q does. The view starts when Start succeeds.
  TerminalView(boost::asio::io_context& io, EmulatorCore& core, SnapshotWriter* snapshots,
               TerminalFrameInfo info, std::function<void()> quit);
  ~TerminalView() override;
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // Whether standard input and output are a terminal: only then is there a view.
  static bool TerminalAvailable();
  // Takes the terminal over, draws, and starts reading keys; false when it cannot.
  bool Start();

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  void ReadKeys();
  void WatchSize();
  void OnKey(char key);
  // Draws now, or once kRedrawInterval has passed since the last drawing.
  void ScheduleRedraw();
  void Redraw();
  // The terminal's columns and rows, 0 x 0 when it does not say.
  static std::pair<int, int> TerminalSize();

  EmulatorCore& core_;
  SnapshotWriter* snapshots_;
  TerminalFrameInfo info_;
  std::function<void()> quit_;
  boost::asio::posix::stream_descriptor input_;  // a duplicate of standard input
  boost::asio::signal_set resized_;
  boost::asio::steady_timer redraw_;
  // False once the view is gone, for handlers still on their way.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool started_ = false;
  int inputFlags_ = 0;  // standard input's, put back at the end
  bool redrawScheduled_ = false;
  char keys_[16] = {};
  std::chrono::steady_clock::time_point lastDraw_{};
  EmulatorCore::ObserverToken observing_;
};
