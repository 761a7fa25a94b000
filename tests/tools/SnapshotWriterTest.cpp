// Snapshot files: numbering on from what the directory holds, no file overwritten or reached
// through a planted link, every frame written off the caller's thread within a disk budget, and
// nothing left by a write that failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/tools/TestApplet.h"
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kWait{5000};

struct SnapshotDir {
  SnapshotDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~SnapshotDir() { fs::remove_all(path); }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(path / name) << text;
  }
  std::string Text(const fs::path& file) const {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  const fs::path path =
      fs::temp_directory_path() / ("snapshot-writer-test-" + std::to_string(getpid()));
};

TEST(SnapshotWriter, NumbersOnFromTheHighestFileInTheDirectory) {
  SnapshotDir dir;
  for (const char* name : {"lcd-000003.png", "lcd-000041.png", "lcd-12.png",
                           "lcd-99999999999999999999.png", "lcd-0000x7.png", "lcd-000099.txt"}) {
    dir.Put(name, "earlier");
  }
  EmulatorCore core;
  SnapshotWriter writer(core, dir.path.string(), false);
  EXPECT_EQ((dir.path / "lcd-000042.png").string(), writer.WriteCurrent());
  EXPECT_EQ((dir.path / "lcd-000043.png").string(), writer.WriteCurrent());
  EXPECT_EQ("earlier", dir.Text(dir.path / "lcd-000041.png"));
}

TEST(SnapshotWriter, NeverWritesOverAFileOrThroughALink) {
  SnapshotDir dir;
  const fs::path outside = dir.path.string() + "-outside";
  std::ofstream(outside) << "keep";
  EmulatorCore core;
  SnapshotWriter writer(core, dir.path.string(), false);
  // Planted after the writer looked: the names it would take next.
  fs::create_symlink(outside, dir.path / "lcd-000001.png");
  fs::create_symlink(dir.path / "nowhere", dir.path / "lcd-000002.png");
  dir.Put("lcd-000003.png", "earlier");
  EXPECT_EQ((dir.path / "lcd-000004.png").string(), writer.WriteCurrent());
  EXPECT_EQ("keep", dir.Text(outside));
  EXPECT_FALSE(fs::exists(dir.path / "nowhere"));
  EXPECT_EQ("earlier", dir.Text(dir.path / "lcd-000003.png"));
  fs::remove(outside);
}

TEST(SnapshotWriter, EveryFrameWritesEachNewPicture) {
  SnapshotDir dir;
  EmulatorCore core;
  SnapshotWriter writer(core, dir.path.string(), true);
  const EmulatorCore::ObserverToken observing = core.Observe(&writer);
  TestApplet applet(core, "app");
  for (uint8_t firstPixel : {255, 255, 0, 255}) {  // the repeated picture is no new one
    applet.Send(128, firstPixel);
    ASSERT_TRUE(writer.WaitUntilWritten(kWait)) << "waited for the picture to be written";
  }
  EXPECT_EQ((std::set<std::string>{"lcd-000001.png", "lcd-000002.png", "lcd-000003.png"}),
            dir.Names());
}

// Past nine digits the names grow, and a later run still finds them and numbers on.
TEST(SnapshotWriter, NumbersOnPastNineDigits) {
  const struct {
    const char* highest;
    const char* next;
    const char* nextRun;
  } cases[] = {{"lcd-999999.png", "lcd-1000000.png", "lcd-1000001.png"},
               {"lcd-999999999.png", "lcd-1000000000.png", "lcd-1000000001.png"},
               {"lcd-4294967295.png", "lcd-4294967296.png", "lcd-4294967297.png"}};
  for (const auto& c : cases) {
    SnapshotDir dir;
    dir.Put(c.highest, "earlier");
    EmulatorCore core;
    EXPECT_EQ(dir.path / c.next, SnapshotWriter(core, dir.path.string(), false).WriteCurrent());
    EXPECT_EQ(dir.path / c.nextRun, SnapshotWriter(core, dir.path.string(), false).WriteCurrent());
  }
}

TEST(SnapshotWriter, TheLastNumberEndsTheNumberingInsteadOfStartingAgain) {
  SnapshotDir dir;
  dir.Put("lcd-9999999999999999998.png", "earlier");
  EmulatorCore core;
  SnapshotWriter writer(core, dir.path.string(), false);
  EXPECT_EQ(dir.path / "lcd-9999999999999999999.png", writer.WriteCurrent());
  EXPECT_EQ("", writer.WriteCurrent());
  EXPECT_EQ("", SnapshotWriter(core, dir.path.string(), false).WriteCurrent());
  EXPECT_EQ(2u, dir.Names().size());
}

// What the disk gives a file: its blocks, at least the size in whole 4 KiB blocks.
uint64_t DiskUse(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(0, stat(file.c_str(), &status)) << file;
  const uint64_t blocks = (static_cast<uint64_t>(status.st_size) + 4095) / 4096 * 4096;
  return std::max(blocks, static_cast<uint64_t>(status.st_blocks) * 512);
}

// A picture takes a few hundred bytes and a whole block: the budget counts the blocks.
TEST(SnapshotWriter, EveryFrameStopsWhenItsFilesTakeTheBudgetOnDiskWithAMessage) {
  SnapshotDir dir;
  EmulatorCore core;
  const uint64_t budget = 3 * 4096;
  SnapshotWriter writer(core, dir.path.string(), true, budget);
  const EmulatorCore::ObserverToken observing = core.Observe(&writer);
  TestApplet applet(core, "app");
  testing::internal::CaptureStderr();
  uint64_t used = 0, sizes = 0;
  for (int i = 0; i < 10; ++i) {
    applet.Send(128, i % 2 ? 0 : 255);
    ASSERT_TRUE(writer.WaitUntilWritten(kWait)) << "waited for the picture to be written";
  }
  const std::string message = testing::internal::GetCapturedStderr();
  for (const std::string& name : dir.Names()) {
    used += DiskUse(dir.path / name);
    sizes += fs::file_size(dir.path / name);
  }
  EXPECT_GE(used, budget);
  EXPECT_LT(sizes, budget / 4) << "pictures this small show the difference";
  EXPECT_LE(dir.Names().size(), 3u);
  EXPECT_EQ(0u, message.find("lcd-emulator: --every-frame stopped: 0 MiB of disk used in " +
                             dir.path.string() + ", its budget"))
      << message;
  const size_t written = dir.Names().size();
  EXPECT_NE("", writer.WriteCurrent()) << "a snapshot on request is still written";
  EXPECT_EQ(written + 1, dir.Names().size());
}

// Standard error into a pipe for the test's life, which a file size limit does not cut short.
class StderrPipe {
 public:
  StderrPipe() {
    EXPECT_EQ(0, pipe(fds_));
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    std::fflush(stderr);
    saved_ = dup(2);
    dup2(fds_[1], 2);
  }
  ~StderrPipe() {
    Text();
    close(fds_[0]);
    close(fds_[1]);
  }
  // What was written so far; standard error is the test's own again.
  std::string Text() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, n);
    return text_;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
  std::string text_;
};

// As on a full disk: no file may grow past a few bytes while it lives (writes fail, EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(SnapshotWriter, AFailedWriteLeavesNoFileAndStopsEveryFrameWithAMessage) {
  SnapshotDir dir;
  EmulatorCore core;
  SnapshotWriter writer(core, dir.path.string(), true);
  const EmulatorCore::ObserverToken observing = core.Observe(&writer);
  TestApplet applet(core, "app");
  StderrPipe errors;
  {
    FileSizeLimit full(64);
    for (uint8_t firstPixel : {255, 0, 255}) {
      applet.Send(128, firstPixel);
      ASSERT_TRUE(writer.WaitUntilWritten(kWait)) << "waited for the picture to be written";
    }
    EXPECT_EQ("", writer.WriteCurrent());
  }
  EXPECT_EQ(std::set<std::string>{}, dir.Names()) << "a partly written file is removed";
  EXPECT_EQ("lcd-emulator: --every-frame stopped: cannot write a picture to " + dir.path.string() +
                ": " + std::strerror(EFBIG) + " (key s and the snapshot command still write)\n",
            errors.Text());
  EXPECT_NE("", writer.WriteCurrent()) << "with room again a snapshot on request is written";
}

}  // namespace
