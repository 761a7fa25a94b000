// The local view of Windows: the desktop window.
#include "tools/lcd-emulator/views/LocalView.h"

#include "tools/lcd-emulator/views/WindowView.h"

// Builds the desktop window from the ports, save folder, phone addresses and reel recorder in
// setup, then starts it on io; if Start fails, the window is destroyed and null returned.
std::unique_ptr<LocalView> LocalView::Open(boost::asio::io_context& io, EmulatorCore& core,
                                           LocalViewSetup setup, std::string& error) {
  auto window = std::make_unique<WindowView>(
      core, WindowInfo{setup.frame.servicePort, setup.frame.controlPort, setup.saveDirectory,
                       std::move(setup.phoneAddresses), setup.reels});
  if (!window->Start(io, std::move(setup.close), error)) return nullptr;
  return window;
}
