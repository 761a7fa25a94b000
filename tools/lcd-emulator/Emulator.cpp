// Starting the emulator's parts in order, serving, and ending them in order.
#include "tools/lcd-emulator/Emulator.h"

#include <boost/asio/post.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/control/ControlSession.h"
#include "tools/lcd-emulator/platform/ProgramConsole.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"
#include "tools/lcd-emulator/service/ServiceSession.h"

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;

namespace {

// What a second emulator hears when the first one, running or just closed, holds the ports.
constexpr char kPortsTaken[] =
    "Another LCD service emulator is probably running, or one that was just closed is still "
    "ending. Close it, or wait a moment and start this one again; --port N starts one beside it.";

// The signals that end the emulator as quit does, so that a reel being written is finished.
constexpr int kStopSignals[] = {SIGINT, SIGTERM,
#ifdef SIGHUP
                                SIGHUP
#endif
};

// Creates the snapshot folder when it is missing; false when it cannot be used.
bool UseSnapshotDirectory(const std::string& dir) {
  std::error_code failed;
  // A UTF-8 name, which a path made from a plain string would read in Windows' ANSI code page.
  const std::filesystem::path folder = std::filesystem::u8path(dir);
  std::filesystem::create_directories(folder, failed);
  return std::filesystem::is_directory(folder);
}

}  // namespace

Emulator::Emulator(EmulatorOptions options)
    : options_(std::move(options)),
      reels_(core_, options_.recordLimitKib ? uint64_t(options_.recordLimitKib) << 10
                                            : ReelRecorder::kDefaultFileLimit) {}

Emulator::~Emulator() { EndEverything(); }

bool Emulator::Start() {
  std::string error;
  if (!options_.snapshotDir.empty() && !UseSnapshotDirectory(options_.snapshotDir)) {
    return NotStarted("cannot use " + SystemPath(options_.snapshotDir) +
                      " as the snapshot directory");
  }
  if (int code = StartSockets()) {
    return NotStarted("sockets do not start (error " + std::to_string(code) + ")");
  }
  observing_ = core_.Observe(this);
  if (!options_.snapshotDir.empty()) {
    snapshots_ = std::make_unique<SnapshotWriter>(core_, options_.snapshotDir, options_.everyFrame);
    snapshotsObserving_ = core_.Observe(snapshots_.get());
  }
  reelsObserving_ = core_.Observe(&reels_);
  // A reel started from any thread (the window's) has its durations kept on this one.
  reels_.OnStart([this] { asio::post(io_, [this] { ArmReelTick(); }); });
  commands_ =
      std::make_unique<ControlCommands>(core_, snapshots_.get(), reels_, [this] { Stop(); });
  service_ = std::make_unique<StreamServer>(
      io_,
      [this](std::function<void()> drop) {
        return std::make_unique<ServiceSession>(core_, std::move(drop));
      },
      kServiceLimits);
  control_ = std::make_unique<StreamServer>(
      io_,
      [this](std::function<void()>) {
        return std::make_unique<ControlSession>(*commands_, token_);
      },
      kControlLimits);
  if (!service_->Listen(options_.port, error)) return NotStarted("service: " + error, kPortsTaken);
  if (!control_->Listen(ControlPortOf(options_), error)) {
    return NotStarted("control interface: " + error, kPortsTaken);
  }
  const std::string tokenFile = options_.controlTokenFile.empty()
                                    ? ControlToken::DefaultPath(control_->Port(), error)
                                    : options_.controlTokenFile;
  if (tokenFile.empty()) return NotStarted("control interface: no file for its token: " + error);
  if (!token_.Publish(tokenFile, error)) return NotStarted("control interface: " + error);
  TerminalFrameInfo frame;
  frame.servicePort = service_->Port();
  frame.controlPort = control_->Port();
  if (options_.web && !OpenWebView(frame, error)) return NotStarted(error + "; the emulator stops");
  std::printf("lcd-emulator: service on 127.0.0.1:%u, control on 127.0.0.1:%u\n",
              static_cast<unsigned>(service_->Port()), static_cast<unsigned>(control_->Port()));
  PrintLine(stdout, "lcd-emulator: control token in " + SystemPath(tokenFile));
  if (options_.web) AnnounceWebView(frame);
  if (!options_.recordFile.empty()) {
    if (!commands_->StartReel(options_.recordFile, error)) return NotStarted("no reel: " + error);
    PrintLine(stdout, "lcd-emulator: recording to " + SystemPath(options_.recordFile));
  }
  std::fflush(stdout);

  WatchSignals();
  if (options_.lifetimeSeconds > 0) {
    lifetime_.expires_after(std::chrono::seconds(options_.lifetimeSeconds));
    lifetime_.async_wait([this](const ErrorCode& e) {
      if (!e) StopNow();
    });
  }
  if (options_.view) {
    LocalViewSetup setup;
    setup.snapshots = snapshots_.get();
    setup.reels = &reels_;
    setup.frame = frame;
    setup.saveDirectory = options_.snapshotDir.empty() ? "." : options_.snapshotDir;
    if (web_ && options_.webLan) setup.phoneAddresses = pairing_.PhoneAddresses();
    // Closing the window, or q, ends the emulator as quit does.
    setup.close = [this] { StopNow(); };
    view_ = LocalView::Open(io_, core_, std::move(setup), error);
    if (!view_ && !error.empty())
      std::fprintf(stderr, "lcd-emulator: no window: %s\n", error.c_str());
  }
  if (web_ && !web_->Start(error)) {
    std::fprintf(stderr, "lcd-emulator: web view: %s\n", error.c_str());
    web_.reset();
  }
  return true;
}

void Emulator::Run() {
  ran_ = true;
  if (!stopping_) io_.run();
  EndEverything();
}

void Emulator::Stop() {
  asio::post(io_, [this] { StopNow(); });
}

bool Emulator::OpenWebView(TerminalFrameInfo& frame, std::string& error) {
  web_ = std::make_unique<WebView>(io_, core_);
  web_->ServeReels(&webReels_);
  if (!web_->Listen(options_.webPort < 0 ? kDefaultWebPort : options_.webPort, options_.webLan,
                    error)) {
    web_.reset();
    if (options_.webPort >= 0 || options_.webLan) {
      error = "web view: " + error;
      return false;
    }
    // A taken default port only leaves the web view out.
    frame.note = "no web view: " + error;
    return true;
  }
  frame.note = "web view: " + web_->Address();
  if (!options_.webLan) return true;
  if (!pairing_.Prepare(options_, web_->Port(), error)) {
    error = "web view on the network: " + error;
    web_.reset();
    return false;
  }
  web_->ServeNetwork(pairing_.Network());
  frame.pairing = pairing_.Note();
  frame.pairingQr = pairing_.QrLines();
  return true;
}

void Emulator::AnnounceWebView(const TerminalFrameInfo& frame) const {
  if (!web_) {
    std::fprintf(stderr, "lcd-emulator: %s (--web-port N picks another)\n", frame.note.c_str());
    return;
  }
  std::printf("lcd-emulator: web view on %s\n", web_->Address().c_str());
  if (!options_.webLan) return;
  for (const std::string& line : pairing_.Announcement(StandardOutputShowsQrCode())) {
    PrintLine(stdout, line);
  }
}

bool Emulator::NotStarted(const std::string& why, const char* hint) const {
  PrintLine(stderr, "lcd-emulator: " + why);
  // A user who may have no console to read (the window asked for) is told in a message box too.
  if (options_.view) {
    ShowStartFailure("LCD service emulator: not started",
                     "The LCD service emulator does not start: " + why + ".\n\n" + hint);
  }
  return false;
}

void Emulator::WatchSignals() {
  ErrorCode ignored;
  for (int number : kStopSignals) signals_.add(number, ignored);
  signals_.async_wait([this](const ErrorCode& e, int) {
    if (!e) StopNow();
  });
}

void Emulator::IgnoreStopSignals() {
  // A second signal (a process group's, passed on again by a wrapper) must not end the process
  // once the emulator has stopped: the set gives the signals their default action back, and
  // they are ignored right after.
  ErrorCode ignored;
  signals_.clear(ignored);
  for (int number : kStopSignals) std::signal(number, SIG_IGN);
}

void Emulator::StopNow() {
  if (stopping_) return;
  stopping_ = true;
  // The ports first, so that a new start right after this one gets them.
  if (service_) service_->StopListening();
  if (control_) control_->StopListening();
  if (web_) web_->StopListening();
  io_.stop();
}

void Emulator::EndEverything() {
  if (ended_) return;
  ended_ = true;
  stopping_ = true;
  ErrorCode ignored;
  signals_.cancel(ignored);
  due_.cancel();
  reelTick_.cancel();
  lifetime_.cancel();
  view_.reset();
  if (web_) web_->Stop();
  // Their connections end with them; the applets' disconnects reach the core now.
  service_.reset();
  control_.reset();
  // What the ended connections left on the io_context runs while all it uses is there.
  io_.restart();
  io_.poll();
  web_.reset();
  observing_.Reset();
  // Its thread ends with it, so that this thread is the last.
  snapshotsObserving_.Reset();
  snapshots_.reset();
  // A start that failed has said why, and no more.
  if (!ran_) return;
  for (const ReelResult& reel : reels_.StopAll()) {
    if (!reel.content.empty()) continue;  // a page's, which it did not fetch
    PrintLine(stdout, "lcd-emulator: reel " + reel.where + ": " + std::to_string(reel.frames) +
                          " frames, " + std::to_string(reel.bytes) + " bytes");
  }
  std::printf("lcd-emulator: stopped\n");
  std::fflush(stdout);
  IgnoreStopSignals();
}

void Emulator::OnEmulatorChanged(EmulatorChange) {
  const bool stalled = core_.IsStalled();
  if (stalled != stalled_) {
    stalled_ = stalled;
    if (!stalled && service_) service_->Resume();
  }
  ArmDue(EmulatorCore::Clock::now());
}

void Emulator::ArmDue(EmulatorCore::Clock::time_point now) {
  const std::optional<EmulatorCore::Clock::time_point> due = core_.NextDue(now);
  if (!due || (dueAt_ && *dueAt_ <= *due)) return;
  dueAt_ = due;
  due_.expires_at(*due);
  due_.async_wait([this](const ErrorCode& e) {
    if (e) return;
    dueAt_.reset();
    const auto at = EmulatorCore::Clock::now();
    core_.ReleaseDueTaps(at);
    core_.CheckStaleness(at);
    ArmDue(at);
  });
}

void Emulator::ArmReelTick() {
  if (reelTickArmed_ || stopping_) return;
  reelTickArmed_ = true;
  reelTick_.expires_after(ReelRecorder::kTickInterval);
  reelTick_.async_wait([this](const ErrorCode& e) {
    reelTickArmed_ = false;
    if (e) return;
    reels_.Tick(EmulatorCore::Clock::now());
    if (reels_.HasReels()) ArmReelTick();
  });
}
