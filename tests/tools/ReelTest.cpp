// Reels: frames of what changed with their real durations, still pictures past the longest
// duration, the bound, a disk that fills, and the recorder following the LCD.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/TestApplet.h"
#include "tools/lcd-emulator/snapshots/Reel.h"
#include "tools/lcd-emulator/snapshots/ReelMemory.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"

namespace {

using Clock = Reel::Clock;
using std::chrono::milliseconds;

// One chunk of a PNG: its four-letter type and its data, without the length and the CRC that
// surround them in the file.
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

uint32_t Read32(const uint8_t* p) {
  // PNG stores numbers with the highest byte first: 00 00 01 2C is 300. Each byte is widened
  // before its shift, since 0x80 or more shifted by 24 would not fit a signed int.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// PNG's CRC-32, bit by bit: a check of its own, apart from the writer's zlib.
uint32_t Crc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The chunks of a PNG, each with its CRC checked; fails the test on anything malformed.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
  std::vector<Chunk> chunks;
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  for (size_t at = 8; at < png.size();) {
    // A chunk has at least 12 bytes: length, type and CRC of four each. This check must come
    // before the next one, whose subtraction would wrap round with fewer bytes left.
    if (png.size() - at < 12) {
      ADD_FAILURE() << "a cut chunk at " << at;
      return chunks;
    }
    const uint32_t length = Read32(&png[at]);
    // Subtracting on the side of the known size avoids a sum that a huge length could overflow.
    if (png.size() - at - 12 < length) {
      ADD_FAILURE() << "a chunk past the end at " << at;
      return chunks;
    }
    const uint8_t* type = &png[at + 4];
    // The CRC covers the type and the data but not the length field, hence length + 4. It is
    // stored right behind the data.
    EXPECT_EQ(Crc(type, length + 4), Read32(type + 4 + length)) << "CRC at " << at;
    chunks.push_back(
        {std::string(type, type + 4), std::vector<uint8_t>(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  EXPECT_FALSE(chunks.empty());
  // The check above does not leave the function, so back() needs its own guard against an empty
  // list.
  if (!chunks.empty()) EXPECT_EQ("IEND", chunks.back().type);
  return chunks;
}

// Size and place are in pixels of the PNG, which are LCD pixels times the reel's scale.
struct Frame {
  uint32_t width, height, x, y, delayMs;
};

// The frames' fcTL fields, once the acTL count and the sequence numbers are checked.
std::vector<Frame> Frames(const std::vector<uint8_t>& png) {
  std::vector<Frame> frames;
  const std::vector<Chunk> chunks = Chunks(png);
  uint32_t sequence = 0, count = 0;
  for (const Chunk& c : chunks) {
    if (c.type == "acTL") count = Read32(c.data.data());
    // fcTL and fdAT share one count from 0 and both begin with it. The first frame's picture is in
    // IDAT, which carries no such number.
    if (c.type == "fcTL" || c.type == "fdAT") EXPECT_EQ(sequence++, Read32(c.data.data()));
    if (c.type != "fcTL") continue;
    const uint8_t* d = c.data.data();
    // The delay is a fraction, bytes 20 and 21 over bytes 22 and 23. With 1000 below, the upper
    // number is in milliseconds and can be at most 65535.
    EXPECT_EQ(1000u, (uint32_t{d[22]} << 8) | d[23]);
    frames.push_back({Read32(d + 4), Read32(d + 8), Read32(d + 12), Read32(d + 16),
                      (uint32_t{d[20]} << 8) | d[21]});
  }
  // Without an acTL chunk the count stays 0, so any frame found then fails here.
  EXPECT_EQ(count, frames.size());
  return frames;
}

DeviceBitmap Picture(std::initializer_list<std::pair<int, int>> lit) {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  // Pixels lie row by row: with a width of 160, the pixel at x 3, y 4 is number 4 * 160 + 3 = 643.
  for (auto [x, y] : lit) image.pixels[y * kLcdWidth + x] = 255;
  return image;
}

// A picture of one lit pixel, elsewhere for each n.
DeviceBitmap Changing(int n) { return Picture({{n % kLcdWidth, (n * 7) % kLcdHeight}}); }

// A disk of `capacity` bytes: a write goes as far as there is room, then fails.
class SmallDisk : public ReelSink {
 public:
  explicit SmallDisk(size_t capacity, bool truncateFails = false)
      : capacity_(capacity), truncateFails_(truncateFails) {}
  bool WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) override {
    // An offset past the capacity would make the unsigned subtraction wrap round to a huge room.
    // With 1200 bytes, a write of 20 at 1190 stores 10 and returns false.
    const size_t room = offset >= capacity_ ? 0 : capacity_ - offset;
    const size_t n = std::min(room, bytes.size());
    // The store only grows here, because a write may also go over bytes in the middle, and what
    // lies behind them must stay.
    if (bytes_.size() < offset + n) bytes_.resize(offset + n);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
              bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    error_ = "the disk is full";
    return n == bytes.size();
  }
  bool Truncate(uint64_t size) override {
    // Stands for a disk on which even the half-written end cannot be cut off.
    if (truncateFails_) return false;
    if (bytes_.size() > size) bytes_.resize(size);
    return true;
  }
  void Discard() override {
    bytes_.clear();
    discarded = true;
  }
  std::string Where() const override { return "the small disk"; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool discarded = false;

 private:
  size_t capacity_;
  bool truncateFails_;
  std::vector<uint8_t> bytes_;
};

TEST(Reel, FramesAreTheChangedRectanglesShownForTheirRealDurations) {
  auto memory = std::make_unique<ReelMemory>();
  // Taken before the pointer is moved into the reel. The reel then owns the memory, so the
  // reference holds only as long as the reel does.
  ReelMemory& bytes = *memory;
  // At most 1 MiB, at scale 1, so that the rectangles below are in LCD pixels.
  Reel reel(std::move(memory), 1 << 20, 1);
  // Times are passed in rather than read from a clock, which makes the durations exact without any
  // waiting.
  const Clock::time_point t0{};
  ASSERT_TRUE(reel.Begin(Picture({{3, 4}}), t0));
  EXPECT_TRUE(reel.Show(Picture({{3, 4}}), t0 + milliseconds(100)));  // unchanged: no frame
  // The new pixels span x 10 to 12 and y 20 to 22, so this frame is 3 by 3 at (10, 20). It lasts
  // until the next change, from 250 to 400 ms.
  EXPECT_TRUE(reel.Show(Picture({{3, 4}, {10, 20}, {12, 22}}), t0 + milliseconds(250)));
  // Only the pixel at (3, 4) changes, by going dark, which makes a frame of 1 by 1.
  EXPECT_TRUE(reel.Show(Picture({{10, 20}, {12, 22}}), t0 + milliseconds(400)));
  // The last picture gets its duration only now: 1000 - 400 = 600 ms.
  reel.Finish(t0 + milliseconds(1000));
  EXPECT_EQ(3u, reel.Frames());
  EXPECT_TRUE(reel.Message().empty());
  const std::vector<uint8_t> png = bytes.Take();
  EXPECT_EQ(reel.Bytes(), png.size());
  const std::vector<Frame> frames = Frames(png);
  ASSERT_EQ(3u, frames.size());
  // The first frame is the whole LCD and lasts 250 ms, straight through the unchanged picture at
  // 100 ms.
  const Frame expected[] = {{160, 43, 0, 0, 250}, {3, 3, 10, 20, 150}, {1, 1, 3, 4, 600}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i].width, frames[i].width) << i;
    EXPECT_EQ(expected[i].height, frames[i].height) << i;
    EXPECT_EQ(expected[i].x, frames[i].x) << i;
    EXPECT_EQ(expected[i].y, frames[i].y) << i;
    EXPECT_EQ(expected[i].delayMs, frames[i].delayMs) << i;
  }
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ("IHDR", chunks[0].type);
  EXPECT_EQ(1, chunks[0].data[8]);  // 1 bit per pixel
  EXPECT_EQ("acTL", chunks[1].type);
  EXPECT_EQ("fcTL", chunks[2].type);
  EXPECT_EQ("IDAT", chunks[3].type);
}

TEST(Reel, APictureShownLongerThanAFrameCanLastGoesOnInFurtherFrames) {
  auto memory = std::make_unique<ReelMemory>();
  ReelMemory& bytes = *memory;
  Reel reel(std::move(memory), 1 << 20, 4);
  const Clock::time_point t0{};
  ASSERT_TRUE(reel.Begin(Picture({{0, 0}}), t0));
  // Tick tells the reel that time has passed without a new picture. It is called each second, far
  // more often than a frame's limit of 65.535 s runs out.
  for (int s = 1; s <= 150; ++s) EXPECT_TRUE(reel.Tick(t0 + std::chrono::seconds(s)));
  reel.Finish(t0 + milliseconds(150000));
  const std::vector<Frame> frames = Frames(bytes.Take());
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ(65535u, frames[0].delayMs);
  EXPECT_EQ(65535u, frames[1].delayMs);
  // 150000 - 131070 leaves 18930 ms for the third frame.
  EXPECT_EQ(150000u - 2 * 65535u, frames[2].delayMs);
  EXPECT_EQ(4u, frames[1].width);  // one LCD pixel at scale 4, drawn as it was
}

TEST(Reel, StopsAtItsBoundWithWhatItHadKeptValid) {
  auto memory = std::make_unique<ReelMemory>();
  ReelMemory& bytes = *memory;
  Reel reel(std::move(memory), 1500, 4);
  const Clock::time_point t0{};
  ASSERT_TRUE(reel.Begin(Picture({}), t0));
  // Show returns false once the bound is reached, which ends the loop; the limit of 1000 keeps a
  // reel that never stops from hanging the test.
  for (int shown = 1; reel.Show(Changing(shown), t0 + milliseconds(10 * shown)); ++shown) {
    ASSERT_LT(shown, 1000);
  }
  EXPECT_NE(std::string::npos, reel.Message().find("bound")) << reel.Message();
  // A reel that has ended stays ended, whatever is shown later.
  EXPECT_FALSE(reel.Show(Picture({{1, 1}}), t0 + milliseconds(20000)));
  const std::vector<uint8_t> png = bytes.Take();
  EXPECT_LE(png.size(), 1500u);
  // The reel's own count must match the file, so a frame that did not fit is neither counted nor
  // left behind in part. Frames also checks each CRC and the closing chunk.
  EXPECT_EQ(reel.Frames(), Frames(png).size());
  EXPECT_GT(reel.Frames(), 2u);
}

TEST(Reel, AFullDiskLeavesTheFramesWrittenBeforeItValidOrNoReelAtAll) {
  // 1200 bytes hold some frames, and the cut-off end can be removed. 100 bytes are too few for a
  // reel at all. In the last row there are frames, but the end cannot be cut off, so the whole
  // reel is discarded.
  const struct {
    size_t capacity;
    bool truncateFails;
    bool kept;
  } cases[] = {{1200, false, true}, {100, false, false}, {1200, true, false}};
  for (const auto& c : cases) {
    auto disk = std::make_unique<SmallDisk>(c.capacity, c.truncateFails);
    SmallDisk& written = *disk;
    Reel reel(std::move(disk), 1 << 20, 4);
    const Clock::time_point t0{};
    // On the smallest disk Begin itself may fail. The checks below hold either way, as both leave
    // an ended reel with a message.
    if (reel.Begin(Picture({}), t0)) {
      for (int shown = 1; reel.Show(Changing(shown), t0 + milliseconds(shown)); ++shown) {
        ASSERT_LT(shown, 1000);
      }
    }
    EXPECT_TRUE(reel.Ended());
    EXPECT_NE(std::string::npos, reel.Message().find("the disk is full")) << reel.Message();
    EXPECT_EQ(!c.kept, written.discarded) << c.capacity;
    if (c.kept) EXPECT_EQ(reel.Frames(), Frames(written.Bytes()).size());
  }
}

TEST(ReelRecorder, RecordsWhatTheLcdShowsThroughAnUnplugAndAnotherApplet) {
  // Locals are destroyed in reverse order: the token goes before the recorder, and the recorder
  // before the core it refers to.
  EmulatorCore core;
  ReelRecorder recorder(core);
  const EmulatorCore::ObserverToken observing = core.Observe(&recorder);
  TestApplet first(core, "first");
  // Sent before any recording, so it is already on the LCD when the reels start and becomes their
  // first frame.
  first.Send(128, 255);
  std::string error;
  // An id of 0 means that the recording could not start, and error says why.
  const ReelRecorder::Id id = recorder.StartMemory(1 << 20, error);
  ASSERT_NE(0u, id) << error;
  const ReelRecorder::Id other = recorder.StartMemory(1 << 20, error);
  first.Send(128, 255);  // the same picture: no frame
  core.Unplug();         // dark
  core.Plug();
  TestApplet second(core, "second");
  // The applet opens the LCD again after the unplug, and first.device is passed along for the Send
  // that follows.
  EXPECT_EQ(kLcdSuccess, core.Open(first.id, 0, first.device));
  first.Send(128, 255);
  EXPECT_TRUE(recorder.IsRecording(id));
  const std::optional<ReelResult> result = recorder.Stop(id);
  ASSERT_TRUE(result);
  // The lit picture, the dark LCD and the lit picture again. Neither the repeated picture nor the
  // second applet's connection adds a frame.
  EXPECT_EQ(3u, result->frames);
  EXPECT_EQ(3u, Frames(result->content).size());
  EXPECT_FALSE(recorder.IsRecording(id));
  // A second Stop with the same id gives no result instead of the old one.
  EXPECT_FALSE(recorder.Stop(id));
  EXPECT_EQ(3u, recorder.Stop(other)->frames);
}

// The views show the reels being recorded from the core's state: a reel that stops by itself at
// its bound counts no more, before anyone stops it.
TEST(ReelRecorder, TheCoreKnowsHowManyReelsAreRecorded) {
  EmulatorCore core;
  ReelRecorder recorder(core);
  const EmulatorCore::ObserverToken observing = core.Observe(&recorder);
  TestApplet applet(core, "applet");
  applet.Send(128, 0);
  std::string error;
  const ReelRecorder::Id big = recorder.StartMemory(1 << 20, error);
  // 300 bytes are enough to begin a reel but are soon used up, so this one ends by itself while
  // the big one goes on.
  const ReelRecorder::Id small = recorder.StartMemory(300, error);
  ASSERT_NE(0u, small) << error;
  EXPECT_EQ(2, core.State().recordingReels);
  // Odd steps light the pixels and even ones clear them, so each picture differs from the last,
  // starting from the dark one above. The check at 200 stops the loop before the 8-bit counter
  // could wrap round to 0.
  for (uint8_t pixel = 1; recorder.IsRecording(small); ++pixel) {
    ASSERT_LT(pixel, 200);
    applet.Send(128, pixel % 2 ? 255 : 0);
  }
  EXPECT_EQ(1, core.State().recordingReels);
  recorder.Stop(small);
  // Stopping a reel that had already ended must not lower the count a second time.
  EXPECT_EQ(1, core.State().recordingReels);
  recorder.Stop(big);
  EXPECT_EQ(0, core.State().recordingReels);
}

TEST(EmulatorCore, ThePictureIsStaleOnceItsAppletSendsNoneForMoreThanTwoSeconds) {
  EmulatorCore core;
  const auto now = EmulatorCore::Clock::now();
  EXPECT_EQ(0, core.StaleSeconds(now + std::chrono::seconds(9)));  // nothing on display
  TestApplet applet(core, "applet");
  // The picture arrives slightly after this moment, so its true age is a little less than the
  // offsets below. That is why 2900 and 7100 ms are used for 2 and 7 whole seconds: exact values
  // could fall just short.
  auto sent = EmulatorCore::Clock::now();  // just before the picture came
  applet.Send(128);
  EXPECT_EQ(0, core.StaleSeconds(sent + milliseconds(2000)));
  EXPECT_EQ(2, core.StaleSeconds(sent + milliseconds(2900)));
  EXPECT_EQ(7, core.StaleSeconds(sent + milliseconds(7100)));
  sent = EmulatorCore::Clock::now();
  applet.Send(128);  // the same picture again is news
  EXPECT_EQ(0, core.StaleSeconds(sent + milliseconds(2000)));
  core.Unplug();
  // An unplugged LCD shows no picture, so nothing can be stale, even a minute later.
  EXPECT_EQ(0, core.StaleSeconds(sent + std::chrono::seconds(60)));
}

}  // namespace
