// Starting, feeding and stopping the reels; a reel that ends by itself says why on stderr.
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"

#include <algorithm>
#include <cstdio>

#include "tools/lcd-emulator/platform/ProgramConsole.h"
#include "tools/lcd-emulator/snapshots/NewFile.h"
#include "tools/lcd-emulator/snapshots/ReelFile.h"
#include "tools/lcd-emulator/snapshots/ReelMemory.h"

// Keeps the reels in a map under mutex_ and hands each picture the core reports to all of them.
// Start writes the first frame and adds the entry, OnEmulatorChanged and Tick carry it on, and
// Stop completes and removes it. A reel that ended by itself stays in the map until it is stopped,
// so that its result can still be fetched. The count of running reels is taken under the lock and
// passed to the core after it.
ReelRecorder::ReelRecorder(EmulatorCore& core, uint64_t fileLimit)
    : core_(core), fileLimit_(fileLimit) {}

ReelRecorder::~ReelRecorder() { StopAll(); }

ReelRecorder::Id ReelRecorder::StartFile(const std::string& path, std::string& error) {
  std::unique_ptr<ReelFile> file = ReelFile::Create(SystemPath(path), error);
  // 0 can stand for failure because nextId_ starts at 1.
  return file ? Start(std::move(file), fileLimit_, error) : 0;
}

ReelRecorder::Id ReelRecorder::StartMemory(uint64_t limit, std::string& error) {
  return Start(std::make_unique<ReelMemory>(), limit, error);
}

ReelRecorder::Id ReelRecorder::Start(std::unique_ptr<ReelSink> sink, uint64_t limit,
                                     std::string& error) {
  auto reel = std::make_unique<Reel>(std::move(sink), limit, kScale);
  Id id;
  int recording;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read under the lock, so that no picture reported meanwhile is missed or comes first.
    if (!reel->Begin(core_.ShownImage(), EmulatorCore::Clock::now())) {
      error = reel->Message();
      return 0;
    }
    id = nextId_++;
    reels_[id].reel = std::move(reel);
    recording = RecordingLocked();
  }
  // Called with the lock released: mutex_ is not recursive, so a call from the core back into this
  // recorder would otherwise block for ever.
  core_.SetRecordingReels(recording);
  if (started_) started_();
  return id;
}

std::optional<ReelResult> ReelRecorder::Stop(Id id) {
  std::optional<ReelResult> result;
  int recording;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = reels_.find(id);
    if (it == reels_.end()) return std::nullopt;
    // Finish comes before Result, so that the bytes taken include the last duration; erasing the
    // entry then destroys the sink, which closes a file.
    it->second.reel->Finish(EmulatorCore::Clock::now());
    result = Result(*it->second.reel);
    reels_.erase(it);
    recording = RecordingLocked();
  }
  core_.SetRecordingReels(recording);
  return result;
}

std::vector<ReelResult> ReelRecorder::StopAll() {
  // The ids are copied first because Stop takes mutex_ itself and erases from the map being
  // walked.
  std::vector<Id> ids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, entry] : reels_) ids.push_back(id);
  }
  std::vector<ReelResult> results;
  for (Id id : ids) {
    // A reel that another thread stopped in the meantime gives nothing here and is left out.
    if (std::optional<ReelResult> result = Stop(id)) results.push_back(std::move(*result));
  }
  return results;
}

bool ReelRecorder::IsRecording(Id id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = reels_.find(id);
  return it != reels_.end() && !it->second.reel->Ended();
}

bool ReelRecorder::HasReels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !reels_.empty();
}

void ReelRecorder::Tick(EmulatorCore::Clock::time_point now) {
  int recording;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, entry] : reels_) {
      // Tick keeps returning false for an ended reel; the flag in Report limits the message to
      // one.
      if (!entry.reel->Tick(now)) Report(entry);
    }
    recording = RecordingLocked();
  }
  core_.SetRecordingReels(recording);
}

void ReelRecorder::OnEmulatorChanged(EmulatorChange change) {
  if (change != EmulatorChange::kImage) return;
  int recording;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reels_.empty()) return;
    // Read once, so that all reels get the same picture with the same time.
    const DeviceBitmap image = core_.ShownImage();
    const auto now = EmulatorCore::Clock::now();
    for (auto& [id, entry] : reels_) {
      if (!entry.reel->Show(image, now)) Report(entry);
    }
    recording = RecordingLocked();
  }
  // A reel that has just stopped by itself (its bound, a full disk) is recorded no more.
  core_.SetRecordingReels(recording);
}

int ReelRecorder::RecordingLocked() const {
  // Ended reels are still in the map but not counted: three entries with one ended give 2.
  return static_cast<int>(std::count_if(reels_.begin(), reels_.end(),
                                        [](const auto& r) { return !r.second.reel->Ended(); }));
}

void ReelRecorder::Report(Entry& entry) {
  if (entry.reported) return;
  entry.reported = true;
  const std::string& message = entry.reel->Message();
  if (!message.empty()) PrintLine(stderr, "lcd-emulator: " + message);
}

ReelResult ReelRecorder::Result(Reel& reel) {
  ReelResult result;
  result.where = reel.Sink().Where();
  result.frames = reel.Frames();
  result.bytes = reel.Bytes();
  result.message = reel.Message();
  // Take moves the buffer out and leaves the sink empty, which is fine only because Stop drops the
  // reel next.
  if (auto* memory = dynamic_cast<ReelMemory*>(&reel.Sink())) result.content = memory->Take();
  return result;
}
