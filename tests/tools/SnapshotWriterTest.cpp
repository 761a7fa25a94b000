// Snapshot files: numbering on from what the directory holds, no file overwritten or reached
// through a planted link, every frame written off the caller's thread within a disk budget.
#include <gtest/gtest.h>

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
  for (const char* name : {"lcd-000003.png", "lcd-000041.png", "lcd-12.png", "lcd-9999999999.png",
                           "lcd-0000x7.png", "lcd-000099.txt"}) {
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
  core.AddObserver(&writer);
  TestApplet applet(core, "app");
  for (uint8_t firstPixel : {255, 255, 0, 255}) {  // the repeated picture is no new one
    applet.Send(128, firstPixel);
    ASSERT_TRUE(writer.WaitUntilWritten(kWait)) << "waited for the picture to be written";
  }
  EXPECT_EQ((std::set<std::string>{"lcd-000001.png", "lcd-000002.png", "lcd-000003.png"}),
            dir.Names());
  core.RemoveObserver(&writer);
}

TEST(SnapshotWriter, EveryFrameStopsAtItsBudgetWithAMessage) {
  SnapshotDir dir;
  EmulatorCore core;
  SnapshotWriter writer(core, dir.path.string(), true, 1);
  core.AddObserver(&writer);
  TestApplet applet(core, "app");
  testing::internal::CaptureStderr();
  for (uint8_t firstPixel : {255, 0, 255}) {
    applet.Send(128, firstPixel);
    ASSERT_TRUE(writer.WaitUntilWritten(kWait)) << "waited for the picture to be written";
  }
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, message.find("lcd-emulator: --every-frame stopped: 0 MiB written to " +
                             dir.path.string() + ", its budget"))
      << message;
  EXPECT_EQ(std::set<std::string>{"lcd-000001.png"}, dir.Names());
  EXPECT_EQ((dir.path / "lcd-000002.png").string(), writer.WriteCurrent());
  core.RemoveObserver(&writer);
}

}  // namespace
