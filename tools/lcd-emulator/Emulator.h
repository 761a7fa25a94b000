// The emulator as one object: its core, the service, the control interface, the web view, the
// local view, the snapshots and the reels, all on one io_context.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/lcd-emulator/control/ControlCommands.h"
#include "tools/lcd-emulator/control/ControlToken.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/core/EmulatorOptions.h"
#include "tools/lcd-emulator/platform/StreamServer.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"
#include "tools/lcd-emulator/views/LocalView.h"
#include "tools/lcd-emulator/views/TerminalFrame.h"
#include "tools/lcd-emulator/web/WebPairing.h"
#include "tools/lcd-emulator/web/WebReels.h"
#include "tools/lcd-emulator/web/WebView.h"

// Every connection, key, timer and signal is served on the thread that calls Run, which alone
// drives the core (the window's thread posts its input there); only the every-frame snapshot
// writer has a thread of its own, for the disk. Nothing wakes while nothing happens: each timer
// is armed for the next moment something is due (a tap's release, the stale count, a reel's
// duration, the lifetime).
class Emulator : private EmulatorObserver {
 public:
  explicit Emulator(EmulatorOptions options);
  // Ends what Run has not.
  ~Emulator() override;
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Takes the ports, opens the views and says where they are; false, having said why (with a
  // view asked for, in a message box too), when the emulator cannot start.
  bool Start();
  // Serves until quit, q, the window's close, a signal, the lifetime or Stop; then ends every
  // connection, finishes the reels and says what they hold.
  void Run();
  // From any thread: Run ends soon after, its ports freed first.
  void Stop();

  uint16_t ServicePort() const { return service_ ? service_->Port() : 0; }
  uint16_t ControlPort() const { return control_ ? control_->Port() : 0; }

 private:
  // Says nothing yet, so that a start that fails says only why; false with the message in error
  // when a web port or the network was asked for and cannot be had.
  bool OpenWebView(TerminalFrameInfo& frame, std::string& error);
  void AnnounceWebView(const TerminalFrameInfo& frame) const;
  // Says why the emulator does not start, on standard error and, with a view asked for, in a
  // message box; false.
  bool NotStarted(const std::string& why, const char* hint = "") const;
  // On the io_context's thread: the ports freed, and Run told to end.
  void StopNow();
  void EndEverything();
  void WatchSignals();
  void IgnoreStopSignals();
  // Arms the timer for the core's next due moment when that is earlier than the one armed.
  void ArmDue(EmulatorCore::Clock::time_point now);
  void ArmReelTick();

  void OnEmulatorChanged(EmulatorChange change) override;

  EmulatorOptions options_;
  boost::asio::io_context io_{1};
  EmulatorCore core_;
  std::unique_ptr<SnapshotWriter> snapshots_;
  ReelRecorder reels_;
  std::unique_ptr<ControlCommands> commands_;
  std::unique_ptr<StreamServer> service_;
  ControlToken token_;  // published once the control port is known; outlives the sessions
  std::unique_ptr<StreamServer> control_;
  WebPairing pairing_;  // outlives the web view, which serves its code
  WebReels webReels_{reels_};
  std::unique_ptr<WebView> web_;
  std::unique_ptr<LocalView> view_;
  boost::asio::signal_set signals_{io_};
  boost::asio::steady_timer due_{io_};
  std::optional<EmulatorCore::Clock::time_point> dueAt_;  // what due_ is armed for
  boost::asio::steady_timer reelTick_{io_};
  bool reelTickArmed_ = false;
  boost::asio::steady_timer lifetime_{io_};
  bool stalled_ = false;  // as last seen, so that a resume wakes the service's connections
  bool stopping_ = false;
  bool ran_ = false;
  bool ended_ = false;
  // Last, so that they go first: the observers are let go before they are gone.
  EmulatorCore::ObserverToken snapshotsObserving_;
  EmulatorCore::ObserverToken reelsObserving_;
  EmulatorCore::ObserverToken observing_;
};
