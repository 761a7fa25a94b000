// The emulator's view on the machine it runs on: the terminal it was started from natively, its
// desktop window on Windows. Each observes the core for as long as it lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/platform/NetworkAddresses.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"
#include "tools/lcd-emulator/views/TerminalFrame.h"

namespace boost::asio {
class io_context;
}

// What a local view shows and drives.
struct LocalViewSetup {
  SnapshotWriter* snapshots = nullptr;  // none without a snapshot folder
  ReelRecorder* reels = nullptr;        // none: no Record button
  TerminalFrameInfo frame;              // the ports, the web view's note and its pairing
  std::string saveDirectory = ".";      // where the window's Save PNG and Record write
  // With the web view on the network: its addresses for a phone, pairing code included.
  std::vector<PhoneAddress> phoneAddresses;
  // The user ends the emulator (q, or closing the window); called on the io_context's thread.
  std::function<void()> close;
};

class LocalView {
 public:
  virtual ~LocalView() = default;

  // This system's view, started, its input and its timers on io (whose thread drives the core);
  // null when there is none: no terminal to draw on (error empty), or a window that cannot open
  // (why in error).
  static std::unique_ptr<LocalView> Open(boost::asio::io_context& io, EmulatorCore& core,
                                         LocalViewSetup setup, std::string& error);
};
