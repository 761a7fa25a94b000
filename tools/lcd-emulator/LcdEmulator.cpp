// The LCD service emulator: the service on loopback, its control interface and its views.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "tools/lcd-emulator/control/ControlCommands.h"
#include "tools/lcd-emulator/control/ControlSession.h"
#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/core/EmulatorOptions.h"
#include "tools/lcd-emulator/platform/EventLoop.h"
#include "tools/lcd-emulator/platform/ProgramConsole.h"
#include "tools/lcd-emulator/service/ServiceSession.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"
#include "tools/lcd-emulator/platform/StreamServer.h"
#include "tools/lcd-emulator/views/TerminalFrame.h"
#include "tools/lcd-emulator/web/WebPairing.h"
#include "tools/lcd-emulator/web/WebReels.h"
#include "tools/lcd-emulator/web/WebView.h"
#ifdef _WIN32
#include "tools/lcd-emulator/views/WindowView.h"
#else
#include "tools/lcd-emulator/views/TerminalView.h"
#endif

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// What a second emulator hears when the first one, running or just closed, holds the ports.
constexpr char kPortsTaken[] =
    "Another LCD service emulator is probably running, or one that was just closed is still "
    "ending. Close it, or wait a moment and start this one again; --port N starts one beside it.";

// Says why the emulator does not start, on standard error and, for a user who may have no
// console to read (the window asked for), in a message box; the exit status.
int NotStarted(const EmulatorOptions& options, const std::string& why, const char* hint = "") {
  PrintLine(stderr, "lcd-emulator: " + why);
  if (options.view) {
    ShowStartFailure("LCD service emulator: not started",
                     "The LCD service emulator does not start: " + why + ".\n\n" + hint);
  }
  return 1;
}

// Creates the snapshot folder when it is missing; false when it cannot be used.
bool UseSnapshotDirectory(const std::string& dir) {
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  return std::filesystem::is_directory(dir);
}

// Takes the web view's port, and pairs it for the network when asked; says nothing yet, so that
// a start that fails says only why. A taken default port only leaves the web view out
// (frame.note says so); false, with the message in error, when a port or the network was asked
// for and cannot be had.
bool OpenWebView(EmulatorCore& core, const EmulatorOptions& options, WebPairing& pairing,
                 WebReels& reels, std::unique_ptr<WebView>& web, TerminalFrameInfo& frame,
                 std::string& error) {
  web = std::make_unique<WebView>(core);
  web->ServeReels(&reels);
  if (!web->Listen(options.webPort < 0 ? kDefaultWebPort : options.webPort, options.webLan,
                   error)) {
    web.reset();
    if (options.webPort >= 0 || options.webLan) {
      error = "web view: " + error;
      return false;
    }
    frame.note = "no web view: " + error;
    return true;
  }
  frame.note = "web view: " + web->Address();
  if (!options.webLan) return true;
  if (!pairing.Prepare(options, web->Port(), error)) {
    error = "web view on the network: " + error;
    web.reset();
    return false;
  }
  web->ServeNetwork(pairing.Network());
  frame.pairing = pairing.Note();
  frame.pairingQr = pairing.QrLines();
  return true;
}

// What the web view's start has to say: where it is, or why not, and its pairing.
void AnnounceWebView(const WebView* web, const WebPairing& pairing, const TerminalFrameInfo& frame,
                     bool network) {
  if (!web) {
    std::fprintf(stderr, "lcd-emulator: %s (--web-port N picks another)\n", frame.note.c_str());
    return;
  }
  std::printf("lcd-emulator: web view on %s\n", web->Address().c_str());
  if (!network) return;
  for (const std::string& line : pairing.Announcement(StandardOutputShowsQrCode())) {
    PrintLine(stdout, line);
  }
}

#ifdef _WIN32
// The desktop window, observing the core; null, with a message, when it cannot open.
std::unique_ptr<WindowView> OpenWindow(EmulatorCore& core, WindowInfo info) {
  auto window = std::make_unique<WindowView>(core, std::move(info));
  core.AddObserver(window.get());
  std::string error;
  if (window->Start(error)) return window;
  std::fprintf(stderr, "lcd-emulator: no window: %s\n", error.c_str());
  core.RemoveObserver(window.get());
  return nullptr;
}
#else
// The terminal view, observing the core, when there is a terminal to draw on; else null.
std::unique_ptr<TerminalView> OpenTerminal(EmulatorCore& core, EventLoop& loop,
                                           SnapshotWriter* snapshots,
                                           const TerminalFrameInfo& frame) {
  if (!TerminalView::TerminalAvailable()) return nullptr;
  auto view = std::make_unique<TerminalView>(core, loop, snapshots, frame);
  if (!view->Start()) return nullptr;
  core.AddObserver(view.get());
  return view;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  AttachParentConsole();
  EmulatorOptions options;
  if (const int status = EmulatorCommandLine(options)->ParseOrExit(argc, argv); status >= 0) {
    return status;
  }
  if (!options.snapshotDir.empty() && !UseSnapshotDirectory(options.snapshotDir)) {
    return NotStarted(
        options, "cannot use " + SystemPath(options.snapshotDir) + " as the snapshot directory");
  }
  if (int code = StartSockets()) {
    return NotStarted(options, "sockets do not start (error " + std::to_string(code) + ")");
  }

  EmulatorCore core;
  EventLoop loop;
  std::unique_ptr<SnapshotWriter> snapshots;
  if (!options.snapshotDir.empty()) {
    snapshots = std::make_unique<SnapshotWriter>(core, options.snapshotDir, options.everyFrame);
    core.AddObserver(snapshots.get());
  }
  ReelRecorder reels(core, options.recordLimitKib ? uint64_t(options.recordLimitKib) << 10
                                                  : ReelRecorder::kDefaultFileLimit);
  core.AddObserver(&reels);
  ControlCommands commands(core, snapshots.get(), reels, [&loop] { loop.Stop(); });
  StreamServer service(
      loop,
      [&core](std::function<void()> drop) {
        return std::make_unique<ServiceSession>(core, std::move(drop));
      },
      kServiceLimits);
  StreamServer control(
      loop,
      [&commands](std::function<void()>) { return std::make_unique<ControlSession>(commands); },
      kControlLimits);
  std::string error;
  if (!service.Listen(options.port, error)) {
    return NotStarted(options, "service: " + error, kPortsTaken);
  }
  if (!control.Listen(ControlPortOf(options), error)) {
    return NotStarted(options, "control interface: " + error, kPortsTaken);
  }
  WebPairing pairing;  // outlives the web view, which serves its code
  WebReels webReels(reels);
  std::unique_ptr<WebView> web;
  TerminalFrameInfo frame;
  frame.servicePort = service.Port();
  frame.controlPort = control.Port();
  if (options.web && !OpenWebView(core, options, pairing, webReels, web, frame, error)) {
    return NotStarted(options, error + "; the emulator stops");
  }
  std::printf("lcd-emulator: service on 127.0.0.1:%u, control on 127.0.0.1:%u\n",
              static_cast<unsigned>(service.Port()), static_cast<unsigned>(control.Port()));
  if (options.web) AnnounceWebView(web.get(), pairing, frame, options.webLan);
  if (!options.recordFile.empty()) {
    if (!commands.StartReel(options.recordFile, error)) {
      return NotStarted(options, "no reel: " + error);
    }
    PrintLine(stdout, "lcd-emulator: recording to " + SystemPath(options.recordFile));
  }
  std::fflush(stdout);

  // Each ends the emulator as quit does, so that a reel being written is finished.
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
#ifdef SIGHUP
  std::signal(SIGHUP, RequestStop);
#endif
  const auto started = std::chrono::steady_clock::now();
#ifdef _WIN32
  // Closing the window ends the emulator as quit does.
  std::unique_ptr<WindowView> window;
  const auto closed = [&window] { return window && window->IsClosed(); };
#else
  const auto closed = [] { return false; };
#endif
  loop.AddTick([&](std::chrono::steady_clock::time_point now) {
    core.ReleaseDueTaps(now);
    core.CheckStaleness(now);
    reels.Tick(now);
    const bool expired = options.lifetimeSeconds > 0 &&
                         now - started >= std::chrono::seconds(options.lifetimeSeconds);
    if (stopRequested || expired || closed()) loop.Stop();
  });
#ifdef _WIN32
  if (options.view) {
    window = OpenWindow(core, WindowInfo{service.Port(), control.Port(),
                                         options.snapshotDir.empty() ? "." : options.snapshotDir,
                                         web && options.webLan ? pairing.PhoneAddresses()
                                                               : std::vector<PhoneAddress>(),
                                         &reels});
  }
#else
  std::unique_ptr<TerminalView> view;
  if (options.view) view = OpenTerminal(core, loop, snapshots.get(), frame);
#endif
  // The web view's thread drives the core: it runs only while no observer comes or goes.
  if (web && !web->Start(error)) {
    std::fprintf(stderr, "lcd-emulator: web view: %s\n", error.c_str());
    web.reset();
  }
  loop.Run();
  web.reset();
#ifdef _WIN32
  if (window) {
    window->Stop();
    core.RemoveObserver(window.get());
  }
#else
  if (view) core.RemoveObserver(view.get());
  view.reset();
#endif
  for (const ReelResult& reel : reels.StopAll()) {
    if (!reel.content.empty()) continue;  // a page's, which it did not fetch
    PrintLine(stdout, "lcd-emulator: reel " + reel.where + ": " + std::to_string(reel.frames) +
                          " frames, " + std::to_string(reel.bytes) + " bytes");
  }
  std::printf("lcd-emulator: stopped\n");
  return 0;
}
