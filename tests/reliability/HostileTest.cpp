// Hostile local peers against the emulator program, each with its figure: silent connections on
// the service and control ports, a stream of unique names, a flood of every-frame snapshots; and
// the telemetry sender given an endless recording, and recordings whose size tells nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lcdsvc/SocketApi.h"
#include "lcdsvc/WireReader.h"
#include "tests/reliability/AppletProcess.h"
#include "tests/reliability/RigTest.h"
#include "tests/tools/EmulatorProcess.h"
#include "tools/lcd-emulator/control/ControlSession.h"
#include "tools/lcd-emulator/service/ServiceSession.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"
#include "tools/telemetry-sender/RecordedFlight.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 5000;  // for any one reply

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A raw connection to one of the emulator's ports, blocking, each read bounded by kWaitMs.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port) : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    DisableSendDelay(socket_);
  }
  ~RawPeer() { CloseSocket(socket_); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool Connected() const { return connected_; }
  // Sends the request and reads its reply; false when none came within the wait.
  bool Call(const WireMessage& request, WireMessage& reply) {
    std::vector<uint8_t> bytes;
    EncodeWireMessage(request, bytes);
    if (SendBytes(socket_, bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
      return false;
    }
    return Next(reply, kWaitMs);
  }
  // Reads until the emulator closes the connection, at most waitMs; the last whole message
  // before the close (the service's notice), or "" for the text of a control connection.
  bool AwaitClose(int waitMs, std::string& text, WireMessage* last) {
    SetReceiveTimeout(socket_, waitMs);
    char chunk[4096];
    int n;
    while ((n = ReceiveBytes(socket_, chunk, sizeof chunk)) > 0) {
      text.append(chunk, static_cast<size_t>(n));
      reader_.Append(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(n));
    }
    if (last) {
      WireMessage m;
      while (reader_.Next(m) == WireDecode::kMessage) *last = m;
    }
    return n == 0;
  }

 private:
  bool Next(WireMessage& reply, int waitMs) {
    SetReceiveTimeout(socket_, waitMs);
    uint8_t chunk[8192];
    for (;;) {
      const WireDecode result = reader_.Next(reply);
      if (result == WireDecode::kMessage) return true;
      if (result == WireDecode::kMalformed) return false;
      const int n = ReceiveBytes(socket_, chunk, sizeof chunk);
      if (n <= 0) return false;
      reader_.Append(chunk, static_cast<size_t>(n));
    }
  }

  SocketHandle socket_;
  bool connected_ = false;
  WireReader reader_{WireDirection::kReplies};
};

WireMessage Request(WireType type, uint32_t id) {
  WireMessage m;
  m.type = type;
  m.id = id;
  m.name = "hostile test";
  m.index = 0;
  return m;
}

// Connects under the name; the status of the ConnectReply, or 109 when none came.
uint32_t ConnectAs(RawPeer& peer, const std::string& name) {
  WireMessage request = Request(WireType::kConnect, 1), reply;
  request.name = name;
  return peer.Call(request, reply) ? reply.status : kLcdBrokenConnection;
}

// Until the emulator has let go of every applet connection, at most a few seconds.
bool AwaitNoApplets(const EmulatorProcess& emulator) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (emulator.Control("state").find(" applets=0\n") == std::string::npos) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// For programs started from here on: the address sanitizer reuses freed memory at once, so that
// the resident size shows what a program keeps, not what the sanitizer holds back.
void SetWithoutQuarantine() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
  setenv("ASAN_OPTIONS", (options + "quarantine_size_mb=0").c_str(), 1);
}

struct Percentiles {
  double median;
  double p99;
};

Percentiles Of(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return Percentiles{ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

// One silent connection and when it was made.
struct SilentPeer {
  explicit SilentPeer(uint16_t port) : peer(port), opened(Clock::now()) {}
  RawPeer peer;
  Clock::time_point opened;
};

TEST(Hostile, SilentPeersLockNobodyOut) {
  EmulatorProcess emulator;
  ASSERT_TRUE(emulator.Start());
  std::vector<std::unique_ptr<SilentPeer>> service, control;
  for (size_t i = 0; i < kServiceLimits.maxConnections; ++i) {
    service.push_back(std::make_unique<SilentPeer>(emulator.ServicePort()));
    ASSERT_TRUE(service.back()->peer.Connected());
  }
  for (size_t i = 0; i < kControlLimits.maxConnections; ++i) {
    control.push_back(std::make_unique<SilentPeer>(emulator.ControlPort()));
    ASSERT_TRUE(control.back()->peer.Connected());
  }
  auto start = Clock::now();
  const std::string state = emulator.Control("state");
  const double controlMs = MsSince(start);
  EXPECT_EQ(0u, state.find("plugged=1")) << state;
  start = Clock::now();
  RawPeer applet(emulator.ServicePort());
  EXPECT_EQ(kLcdSuccess, ConnectAs(applet, "late applet"));
  const double appletMs = MsSince(start);

  // Every silent one is let go with a notice: one on each port at once to make room, the rest
  // once their time is up.
  const int patienceMs = 3 * static_cast<int>(kControlLimits.requestTimeLimit.count());
  struct Outcome {
    int madeRoom = 0;
    int tooSlow = 0;
    double longestSeconds = 0;
  } onService, onControl;
  for (const auto& silent : service) {
    std::string text;
    WireMessage notice;
    ASSERT_TRUE(silent->peer.AwaitClose(patienceMs, text, &notice)) << "a silent peer stayed";
    EXPECT_EQ(0u, notice.id);
    const bool madeRoom = notice.status == kLcdTooManyHandles;
    ++(madeRoom ? onService.madeRoom : onService.tooSlow);
    EXPECT_TRUE(madeRoom || notice.status == kLcdTimeout) << notice.status;
    if (!madeRoom) {
      onService.longestSeconds = std::max(onService.longestSeconds, MsSince(silent->opened) / 1000);
    }
  }
  for (const auto& silent : control) {
    std::string text;
    ASSERT_TRUE(silent->peer.AwaitClose(patienceMs, text, nullptr)) << "a silent peer stayed";
    const bool madeRoom = text == "error too many control connections (8 at once)\n";
    ++(madeRoom ? onControl.madeRoom : onControl.tooSlow);
    EXPECT_TRUE(madeRoom || text == "error no whole line within 10 s\n") << text;
    if (!madeRoom) {
      onControl.longestSeconds = std::max(onControl.longestSeconds, MsSince(silent->opened) / 1000);
    }
  }
  // One made room for the newcomer; another may have, for a connection of the start that the
  // emulator had not yet seen closed.
  EXPECT_GE(onService.madeRoom, 1);
  EXPECT_GE(onControl.madeRoom, 1);
  // The applet, quiet all this while, is still connected.
  WireMessage reply;
  EXPECT_TRUE(applet.Call(Request(WireType::kEnumerate, 2), reply));
  EXPECT_EQ(kLcdSuccess, reply.status);
  std::printf(
      "hostile: %zu silent service and %zu silent control connections: a control command "
      "answered in %.1f ms and an applet connected in %.1f ms, in place of the oldest silent ones "
      "(%d, %d); the other silent ones let go at most %.2f s (service, notice 1460) and %.2f s "
      "(control, error line) after their connect; the applet, quiet meanwhile, still connected\n",
      service.size(), control.size(), controlMs, appletMs, onControl.madeRoom, onService.madeRoom,
      onService.longestSeconds, onControl.longestSeconds);
  emulator.Stop();
}

TEST(Hostile, UniqueNamesDoNotGrowTheEmulator) {
  const uint64_t names = RunSize("FLIGHTLCD_HOSTILE_NAMES", 10000);
  constexpr uint64_t kWarmUp = 1000;
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan ? asan : "";
  SetWithoutQuarantine();
  EmulatorProcess emulator;
  const bool started = emulator.Start();
  setenv("ASAN_OPTIONS", saved.c_str(), 1);
  ASSERT_TRUE(started);
  auto connectAll = [&](uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i) {
      RawPeer peer(emulator.ServicePort());
      ASSERT_EQ(kLcdSuccess, ConnectAs(peer, "applet name " + std::to_string(i)));
    }
  };
  connectAll(0, kWarmUp);
  // Every connection closed above is let go before the memory is read.
  ASSERT_TRUE(AwaitNoApplets(emulator)) << "waited for the emulator to let every applet go";
  const ProcessMemory before = MemoryOfProcess(emulator.Pid());
  const auto start = Clock::now();
  connectAll(kWarmUp, names);
  ASSERT_TRUE(AwaitNoApplets(emulator)) << "waited for the emulator to let every applet go";
  const double seconds = MsSince(start) / 1000;
  const ProcessMemory after = MemoryOfProcess(emulator.Pid());
  // Far less than a record kept per name: some 170 bytes each.
  EXPECT_LT(after.residentKb - before.residentKb, 512);
  std::printf(
      "hostile: %llu connects under unique names (%.0f a second): the emulator's working set %lld "
      "kB after %llu and %lld kB after all, %+lld kB\n",
      static_cast<unsigned long long>(names), static_cast<double>(names - kWarmUp) / seconds,
      before.residentKb, static_cast<unsigned long long>(kWarmUp), after.residentKb,
      after.residentKb - before.residentKb);
  emulator.Stop();
}

struct FloodFigures {
  Percentiles quiet;
  Percentiles busy;
  uint64_t pictures = 0;
  double seconds = 0;
  bool answered = true;
};

// One applet sends alternating pictures as fast as the emulator takes them, for that long; the
// round trips of another applet's calls before and meanwhile.
FloodFigures Flood(const std::vector<std::string>& emulatorArgs, std::chrono::seconds span) {
  FloodFigures figures;
  EmulatorProcess emulator;
  EXPECT_TRUE(emulator.Start(emulatorArgs));
  RawPeer probe(emulator.ServicePort());
  EXPECT_EQ(kLcdSuccess, ConnectAs(probe, "probe"));
  uint32_t id = 2;
  auto roundTrips = [&](std::chrono::milliseconds length) {
    std::vector<double> ms;
    WireMessage reply;
    for (const auto end = Clock::now() + length; Clock::now() < end;) {
      const auto start = Clock::now();
      figures.answered = probe.Call(Request(WireType::kEnumerate, id++), reply) && figures.answered;
      ms.push_back(MsSince(start));
    }
    return Of(ms);
  };
  figures.quiet = roundTrips(std::chrono::milliseconds(500));

  RawPeer flood(emulator.ServicePort());
  EXPECT_EQ(kLcdSuccess, ConnectAs(flood, "flood"));
  WireMessage reply;
  EXPECT_TRUE(flood.Call(Request(WireType::kOpen, 2), reply));
  WireMessage image = Request(WireType::kUpdateBitmap, 3);
  image.device = reply.device;
  image.priority = 128;
  image.bitmap.format = kDeviceBitmapFormat;
  std::atomic<bool> stop{false};
  bool floodAnswered = true;
  std::thread flooding([&] {
    WireMessage answer;
    while (!stop) {
      const uint8_t lit = figures.pictures % 2 ? 255 : 0;
      std::fill(std::begin(image.bitmap.pixels), std::end(image.bitmap.pixels), lit);
      ++image.id;
      floodAnswered = flood.Call(image, answer) && floodAnswered;
      ++figures.pictures;
    }
  });
  const auto start = Clock::now();
  figures.busy = roundTrips(span);
  stop = true;
  flooding.join();
  figures.seconds = MsSince(start) / 1000;
  figures.answered = figures.answered && floodAnswered;
  emulator.Stop();
  return figures;
}

TEST(Hostile, AnEveryFrameFloodDoesNotSlowTheService) {
  const std::chrono::seconds span(RunSize("FLIGHTLCD_FLOOD_SECONDS", 2));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("hostile-flood-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const FloodFigures plain = Flood({}, span);
  const FloodFigures snapshots = Flood({"--snapshot-dir", dir.string(), "--every-frame"}, span);
  uint64_t files = 0, bytes = 0, disk = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    bytes += entry.file_size();
    struct stat status {};
    if (stat(entry.path().c_str(), &status) == 0) disk += uint64_t(status.st_blocks) * 512;
  }
  std::filesystem::remove_all(dir);

  EXPECT_TRUE(plain.answered && snapshots.answered) << "calls went unanswered";
  EXPECT_GT(files, 0u);
  EXPECT_LE(disk, SnapshotWriter::kEveryFrameBudget + (1 << 20));
  for (const auto& [what, f] : {std::pair<const char*, const FloodFigures&>{"without", plain},
                                {"with --every-frame", snapshots}}) {
    std::printf(
        "hostile: a flood of %llu alternating pictures in %.1f s (%.0f a second) %s: another "
        "applet's round trip median %.3f ms, p99 %.3f ms before and %.3f ms, p99 %.3f ms "
        "meanwhile\n",
        static_cast<unsigned long long>(f.pictures), f.seconds,
        static_cast<double>(f.pictures) / f.seconds, what, f.quiet.median, f.quiet.p99,
        f.busy.median, f.busy.p99);
  }
  std::printf(
      "hostile: every-frame flood: %llu files, %.1f MB written, %.1f MB of disk used; round trip "
      "during the flood with snapshots against without: median x%.2f, p99 x%.2f\n",
      static_cast<unsigned long long>(files), static_cast<double>(bytes) / 1e6,
      static_cast<double>(disk) / 1e6, snapshots.busy.median / plain.busy.median,
      snapshots.busy.p99 / plain.busy.p99);
}

// A run of the sender as its own process: how it ended, what it printed, its peak working set.
struct SenderRun {
  int status = 0;
  std::string output;
  long long peakKb = 0;
  double ms = 0;
};

SenderRun RunSenderProcess(std::vector<std::string> arguments) {
  SenderRun run;
  int output[2];
  EXPECT_EQ(0, pipe(output));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan ? asan : "";
  SetWithoutQuarantine();
  arguments.insert(arguments.begin(), FLIGHTLCD_SENDER_PATH);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  // Spawned, not forked: this process goes on only once the sender runs, so that what /proc
  // shows of the child from then on is the sender alone (a forked child has this process's
  // working set until its exec, which a peak figure would take in).
  const int spawned =
      posix_spawn(&pid, FLIGHTLCD_SENDER_PATH, &actions, nullptr, argv.data(), environ);
  setenv("ASAN_OPTIONS", saved.c_str(), 1);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  EXPECT_EQ(0, spawned);
  while (spawned == 0 && waitpid(pid, &run.status, WNOHANG) == 0) {
    run.peakKb = std::max(run.peakKb, MemoryOfProcess(pid).peakKb);
  }
  char chunk[4096];
  ssize_t n;
  while ((n = read(output[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, n);
  close(output[0]);
  run.ms = MsSince(start);
  return run;
}

TEST(Hostile, TheSenderRefusesAnEndlessRecording) {
  const SenderRun run = RunSenderProcess({"--print", "--file", "/dev/zero"});
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.status;
  EXPECT_EQ(
      "telemetry-sender: '/dev/zero' is larger than 64 MiB, the most a recorded flight may "
      "be\n",
      run.output);
  std::printf(
      "hostile: telemetry-sender --file /dev/zero: refused after %.0f ms, exit status %d, peak "
      "working set %lld kB\n",
      run.ms, WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.peakKb);
}

// The largest recording taken, of the shortest lines: 32 Mi datagrams of two bytes. Held as
// separate strings they took 485 MB; the sender keeps their bytes, no more than the file.
TEST(Hostile, TheSenderHoldsARecordingOfShortLinesInLittleMoreThanItsSize) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("short-lines-" + std::to_string(getpid())))
          .string();
  {
    const std::string block(std::size_t{1} << 20, '\n');
    std::string lines;
    for (std::size_t i = 0; i < block.size(); i += 2) lines += "7\n";
    std::ofstream file(path, std::ios::binary);
    for (std::size_t written = 0; written < RecordedFlight::kMaxFileBytes;
         written += lines.size()) {
      file << lines;
    }
  }
  ASSERT_EQ(RecordedFlight::kMaxFileBytes, std::filesystem::file_size(path));
  const SenderRun run = RunSenderProcess({"--print", "--count", "3", "--file", path});
  std::filesystem::remove(path);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
  EXPECT_EQ("7\n7\n7\n", run.output);
  // The file's bytes once, and the sanitizer's own share of this process (about 20 MB).
  EXPECT_LT(run.peakKb, static_cast<long long>(RecordedFlight::kMaxFileBytes / 1024 * 2))
      << "peak working set, kB";
  std::printf(
      "hostile: telemetry-sender --file with 64 MiB of 2-byte lines: loaded and printed 3 in %.0f "
      "ms, peak working set %lld kB\n",
      run.ms, run.peakKb);
}

// Writes text into the FIFO at path once a reader opens it, waiting for one no longer than
// kWaitMs, so that a sender that never opens it leaves nothing blocked.
std::thread FeedFifo(const std::string& path, std::string text) {
  return std::thread([path, text] {
    const auto start = Clock::now();
    int fd;
    while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && MsSince(start) < kWaitMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    EXPECT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
    close(fd);
  });
}

// The sender makes room for a recording by its size only when that size can be read and is
// within the bound: a FIFO has none to read, and a sparse file of a terabyte, refused once the
// bound is read, claims room no machine has. Either is held in a few megabytes.
TEST(Hostile, TheSenderMakesNoRoomForASizeItCannotReadOrRefuses) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("sizes-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string sparse = folder + "/sparse";
  std::ofstream(sparse, std::ios::binary) << "7\n";
  std::filesystem::resize_file(sparse, std::uintmax_t{1} << 40);
  const struct {
    const char* what;
    std::string path;
    int exitStatus;
    std::string output;
  } cases[] = {
      {"a FIFO carrying three datagrams", fifo, 0, "1\n2\n3\n"},
      {"a sparse file of 1 TiB", sparse, 2,
       "telemetry-sender: '" + sparse +
           "' is larger than 64 MiB, the most a recorded flight may be\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread feeder;
    if (c.path == fifo) feeder = FeedFifo(fifo, "1\n2\n3\n");
    const SenderRun run = RunSenderProcess({"--print", "--count", "3", "--file", c.path});
    if (feeder.joinable()) feeder.join();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == c.exitStatus)
        << run.status << ": " << run.output;
    EXPECT_EQ(c.output, run.output);
    // The sanitizer's own share of this process is about 20 MB.
    EXPECT_LT(run.peakKb, static_cast<long long>(RecordedFlight::kMaxFileBytes / 1024))
        << "peak working set, kB";
    std::printf(
        "hostile: telemetry-sender --file with %s: exit status %d after %.0f ms, peak "
        "working set %lld kB\n",
        c.what, WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.ms, run.peakKb);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
