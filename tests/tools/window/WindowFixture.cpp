// The emulator's window alone, with a phone address given on the command line and no service
// behind it, so that its test sees the phone panel with an address it knows:
// window-fixture ADDRESS SECONDS. It ends when the window is closed, or after SECONDS.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/views/WindowView.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: window-fixture ADDRESS SECONDS\n", stderr);
    return 2;
  }
  EmulatorCore core;
  ReelRecorder reels(core);  // for the Record button, which the emulator's window has
  // The emulator's default ports, as the window shows them.
  WindowView window(core, WindowInfo{6061, 6062, ".", argv[1], &reels});
  core.AddObserver(&window);
  std::string error;
  if (!window.Start(error)) {
    std::fprintf(stderr, "window-fixture: no window: %s\n", error.c_str());
    return 1;
  }
  std::puts("window-fixture: window open");
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  while (!window.IsClosed() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  window.Stop();
  core.RemoveObserver(&window);
  return 0;
}
