// The emulator's window alone, with phone addresses given on the command line and no service
// behind it, so that its test sees the phone panel with addresses it knows:
// window-fixture SECONDS [ADDRESS ADAPTER URL]... It ends when the window is closed, or after
// SECONDS.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/views/WindowView.h"

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 3 != 0) {
    std::fputs("usage: window-fixture SECONDS [ADDRESS ADAPTER URL]...\n", stderr);
    return 2;
  }
  std::vector<PhoneAddress> phones;
  for (int i = 2; i + 2 < argc; i += 3) phones.push_back({{argv[i], argv[i + 1]}, argv[i + 2]});
  boost::asio::io_context io;
  EmulatorCore core;
  ReelRecorder reels(core);  // for the Record button, which the emulator's window has
  // The emulator's default ports, as the window shows them.
  WindowView window(core, WindowInfo{6061, 6062, ".", phones, &reels});
  std::string error;
  if (!window.Start(
          io, [&io] { io.stop(); }, error)) {
    std::fprintf(stderr, "window-fixture: no window: %s\n", error.c_str());
    return 1;
  }
  std::puts("window-fixture: window open");
  std::fflush(stdout);
  boost::asio::steady_timer end(io, std::chrono::seconds(std::atoi(argv[1])));
  end.async_wait([&io](const boost::system::error_code&) { io.stop(); });
  io.run();
  window.Stop();
  return 0;
}
