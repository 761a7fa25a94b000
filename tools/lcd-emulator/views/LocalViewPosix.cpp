// The local view of POSIX systems: the terminal view, when there is a terminal.
#include "tools/lcd-emulator/views/LocalView.h"

#include "tools/lcd-emulator/views/TerminalView.h"

std::unique_ptr<LocalView> LocalView::Open(boost::asio::io_context& io, EmulatorCore& core,
                                           LocalViewSetup setup, std::string& error) {
  error.clear();
  if (!TerminalView::TerminalAvailable()) return nullptr;
  auto view = std::make_unique<TerminalView>(io, core, setup.snapshots, std::move(setup.frame),
                                             std::move(setup.close));
  if (!view->Start()) return nullptr;
  return view;
}
