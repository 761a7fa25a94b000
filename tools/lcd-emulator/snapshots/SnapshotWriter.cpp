// Numbering and writing the LCD's pictures, and the every-frame writer's thread.
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tools/lcd-emulator/platform/ProgramConsole.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"

namespace {

// Tries this many numbers past one taken by someone else before it gives up.
constexpr int kNumberTries = 100;
// The highest number a name takes, nineteen digits; numbers always fit in 64 bits.
constexpr uint64_t kLastNumber = 9999999999999999999u;
// 10^19 - 1 lies below 2^64, so adding up nineteen decimal digits in SnapshotNumber cannot
// overflow.
constexpr size_t kMostDigits = 19;

// The number of a name lcd-NNNNNN.png (six to nineteen digits), else 0.
uint64_t SnapshotNumber(const std::string& name) {
  // The prefix and the ending take eight characters: lcd-000042.png has 14, which leaves 6 digits.
  // Shorter names count as having none, because the unsigned subtraction would wrap.
  const size_t digits = name.size() < 8 ? 0 : name.size() - 8;
  if (digits < 6 || digits > kMostDigits || name.compare(0, 4, "lcd-") != 0 ||
      name.compare(name.size() - 4, 4, ".png") != 0) {
    return 0;
  }
  uint64_t number = 0;
  for (size_t i = 4; i < 4 + digits; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  return number;
}

// Names that do not match count as 0, and so does a directory that cannot be opened; numbering
// then starts at 1.
uint64_t HighestNumber(const std::string& directory) {
  uint64_t highest = 0;
  std::error_code failed;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::u8path(directory), failed)) {
    highest = std::max(highest, SnapshotNumber(entry.path().filename().u8string()));
  }
  return highest;
}

}  // namespace

// number_ is read from directory_, not from the moved-from parameter, so directory_ has to stay
// declared before it. The thread starts in the body, once the members it uses exist.
SnapshotWriter::SnapshotWriter(EmulatorCore& core, std::string directory, bool everyFrame,
                               uint64_t everyFrameBudget)
    : core_(core),
      directory_(SystemPath(std::move(directory))),
      everyFrame_(everyFrame),
      budget_(everyFrameBudget),
      number_(HighestNumber(directory_)) {
  last_.format = kDeviceBitmapFormat;
  if (everyFrame_) thread_ = std::thread([this] { WriteEveryFrame(); });
}

SnapshotWriter::~SnapshotWriter() {
  {
    // Set under the mutex, so that the thread cannot miss it between testing its condition and
    // going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string SnapshotWriter::WriteCurrent() { return Write(core_.ShownImage()); }

bool SnapshotWriter::WaitUntilWritten(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // waiting_ is emptied before its file is written, so writing_ has to be tested too. Without
  // every-frame writing neither is set and this returns true at once.
  return changed_.wait_for(lock, limit, [this] { return !waiting_ && !writing_; });
}

void SnapshotWriter::OnEmulatorChanged(EmulatorChange change) {
  if (!everyFrame_ || change != EmulatorChange::kImage) return;
  // Fetched before the lock is taken, which then covers only the hand-over to the thread.
  const DeviceBitmap image = core_.ShownImage();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    waiting_ = image;
  }
  changed_.notify_all();
}

void SnapshotWriter::WriteEveryFrame() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return waiting_ || stopping_; });
    // Stopping alone does not end the loop: a picture still waiting is written first, and the next
    // pass returns.
    if (!waiting_) return;
    const DeviceBitmap image = *waiting_;
    waiting_.reset();
    // Only pixels are compared. The skipped picture has already left waiting_, so WaitUntilWritten
    // must be woken here as well.
    if (std::memcmp(image.pixels, last_.pixels, sizeof image.pixels) == 0) {
      changed_.notify_all();
      continue;
    }
    last_ = image;
    writing_ = true;
    // Write locks mutex_ itself to take a number, so holding it here would deadlock. Meanwhile
    // OnEmulatorChanged can replace the waiting picture.
    lock.unlock();
    uint64_t disk = 0;
    const std::string path = Write(image, &disk);
    // Kept at once, since later calls may change errno before the message is made.
    const int error = errno;
    lock.lock();
    writing_ = false;
    everyFrameBytes_ += disk;
    if (path.empty()) {
      Stop("cannot write a picture to " + directory_ + ": " + std::strerror(error));
    } else if (everyFrameBytes_ >= budget_) {
      Stop(std::to_string(everyFrameBytes_ >> 20) + " MiB of disk used in " + directory_ +
           ", its budget");
    }
    changed_.notify_all();
  }
}

// Clearing waiting_ sends the thread back to sleep until the destructor wakes it, and lets
// WaitUntilWritten succeed. WriteCurrent does not look at stopped_.
void SnapshotWriter::Stop(const std::string& why) {
  stopped_ = true;
  waiting_.reset();
  PrintLine(stderr, "lcd-emulator: --every-frame stopped: " + why +
                        " (key s and the snapshot command still write)");
}

// Numbers are taken under the mutex, so WriteCurrent and the thread never get the same one. A
// number is not given back when its file fails, which leaves a gap.
std::string SnapshotWriter::Write(const DeviceBitmap& image, uint64_t* diskBytes) {
  const std::vector<uint8_t> png = EncodeDeviceBitmapPng(image, kScale);
  for (int i = 0; i < kNumberTries; ++i) {
    uint64_t number;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (number_ >= kLastNumber) break;
      number = ++number_;
    }
    char name[32];
    // 42 gives lcd-000042.png and 1234567 gives lcd-1234567.png. Nineteen digits make 27
    // characters plus the terminator, within the 32.
    std::snprintf(name, sizeof name, "lcd-%06llu.png", static_cast<unsigned long long>(number));
    const std::string path = JoinPath(directory_, name);
    const std::optional<uint64_t> disk = WriteNewFile(path, png);
    if (disk) {
      if (diskBytes) *diskBytes = *disk;
      return path;
    }
    // Only a taken name is worth another number; other errors go to the caller in errno.
    if (errno != EEXIST) return std::string();
  }
  // Also reached by the break when the numbers have run out, where errno may hold something
  // unrelated.
  errno = EEXIST;
  return std::string();
}
