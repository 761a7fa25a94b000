// Numbering and writing the LCD's pictures, and the every-frame writer's thread.
#include "tools/lcd-emulator/snapshots/SnapshotWriter.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"

namespace {

// Tries this many numbers past one taken by someone else before it gives up.
constexpr int kNumberTries = 100;

// The number of a name lcd-NNNNNN.png (six digits or more), else 0.
uint32_t SnapshotNumber(const std::string& name) {
  const size_t digits = name.size() < 8 ? 0 : name.size() - 8;
  if (digits < 6 || digits > 9 || name.compare(0, 4, "lcd-") != 0 ||
      name.compare(name.size() - 4, 4, ".png") != 0) {
    return 0;
  }
  uint32_t number = 0;
  for (size_t i = 4; i < 4 + digits; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + static_cast<uint32_t>(name[i] - '0');
  }
  return number;
}

uint32_t HighestNumber(const std::string& directory) {
  uint32_t highest = 0;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failed)) {
    highest = std::max(highest, SnapshotNumber(entry.path().filename().string()));
  }
  return highest;
}

// Creates path, which must not exist yet, with the bytes; false with errno set when it cannot.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = CreateNewFile(path);
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, bytes.data(), bytes.size());
  return close(fd) == 0 && written;
}

}  // namespace

SnapshotWriter::SnapshotWriter(EmulatorCore& core, std::string directory, bool everyFrame,
                               uint64_t everyFrameBudget)
    : core_(core),
      directory_(std::move(directory)),
      everyFrame_(everyFrame),
      budget_(everyFrameBudget),
      number_(HighestNumber(directory_)) {
  last_.format = kDeviceBitmapFormat;
  if (everyFrame_) thread_ = std::thread([this] { WriteEveryFrame(); });
}

SnapshotWriter::~SnapshotWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string SnapshotWriter::WriteCurrent() { return Write(core_.ShownImage()); }

bool SnapshotWriter::WaitUntilWritten(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return !waiting_ && !writing_; });
}

void SnapshotWriter::OnEmulatorChanged(EmulatorChange change) {
  if (!everyFrame_ || change != EmulatorChange::kImage) return;
  const DeviceBitmap image = core_.ShownImage();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (budgetSpent_) return;
    waiting_ = image;
  }
  changed_.notify_all();
}

void SnapshotWriter::WriteEveryFrame() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return waiting_ || stopping_; });
    if (!waiting_) return;
    const DeviceBitmap image = *waiting_;
    waiting_.reset();
    if (std::memcmp(image.pixels, last_.pixels, sizeof image.pixels) == 0) {
      changed_.notify_all();
      continue;
    }
    last_ = image;
    writing_ = true;
    lock.unlock();
    const std::string path = Write(image);
    std::error_code failed;
    const uint64_t size = path.empty() ? 0 : std::filesystem::file_size(path, failed);
    lock.lock();
    writing_ = false;
    everyFrameBytes_ += size;
    if (everyFrameBytes_ >= budget_ && !budgetSpent_) {
      budgetSpent_ = true;
      waiting_.reset();
      std::fprintf(stderr,
                   "lcd-emulator: --every-frame stopped: %llu MiB written to %s, its budget (key "
                   "s and the snapshot command still write)\n",
                   static_cast<unsigned long long>(everyFrameBytes_ >> 20), directory_.c_str());
    }
    changed_.notify_all();
  }
}

std::string SnapshotWriter::Write(const DeviceBitmap& image) {
  const std::vector<uint8_t> png = EncodeDeviceBitmapPng(image, kScale);
  for (int i = 0; i < kNumberTries; ++i) {
    uint32_t number;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      number = ++number_;
    }
    char name[32];
    std::snprintf(name, sizeof name, "lcd-%06u.png", static_cast<unsigned>(number));
    const std::string path = directory_ + "/" + name;
    if (WriteNewFile(path, png)) return path;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}
