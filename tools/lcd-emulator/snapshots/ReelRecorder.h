// The reels being recorded, to files or to memory, each fed every picture the LCD shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/snapshots/Reel.h"

// What a reel kept when it stopped.
struct ReelResult {
  std::string where;  // the file's path, or "a reel in memory"
  uint32_t frames = 0;
  uint64_t bytes = 0;
  std::string message;           // why it stopped before it was asked to, else empty
  std::vector<uint8_t> content;  // a reel in memory: its bytes
};

// Observes the core from the start, so that reels come and go while applets drive it. A reel
// records what the LCD shows, whichever applet shows it, also while unplugged (a dark picture).
// Thread-safe; reels are written on the thread that reports the picture (frames are a few
// hundred bytes, written in place).
class ReelRecorder : public EmulatorObserver {
 public:
  using Id = uint64_t;
  // Each LCD pixel is scale x scale reel pixels, as in the snapshots.
  static constexpr int kScale = 4;
  // A reel file stops, with a message and all it holds so far, at this size: far more than a
  // long flight takes (a minute takes a few kilobytes).
  static constexpr uint64_t kDefaultFileLimit = uint64_t{64} << 20;

  explicit ReelRecorder(EmulatorCore& core, uint64_t fileLimit = kDefaultFileLimit);
  ~ReelRecorder() override;
  ReelRecorder(const ReelRecorder&) = delete;
  ReelRecorder& operator=(const ReelRecorder&) = delete;

  // Starts a reel in a new file at path (never over a file, never through a link), its first
  // frame the picture now; 0 with why in error when it cannot. Its messages and its result name
  // the path in the system's form (SystemPath).
  Id StartFile(const std::string& path, std::string& error);
  // Starts a reel in memory of at most limit bytes.
  Id StartMemory(uint64_t limit, std::string& error);
  // Ends the reel (its last frame lasting until now) and forgets it; none for an unknown id.
  std::optional<ReelResult> Stop(Id id);
  // Ends every reel, as Stop.
  std::vector<ReelResult> StopAll();
  // False once the reel stopped by itself (its bound, a failed write) or is unknown.
  bool IsRecording(Id id) const;
  // Whether any reel is kept, recording or stopped by itself and not yet let go.
  bool HasReels() const;
  // Keeps the reels' last durations current; call it about every kTickInterval while HasReels.
  void Tick(EmulatorCore::Clock::time_point now);
  static constexpr auto kTickInterval = std::chrono::seconds(1);
  // started is called, on the thread that starts it, after each reel that starts.
  void OnStart(std::function<void()> started) { started_ = std::move(started); }

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  struct Entry {
    std::unique_ptr<Reel> reel;
    bool reported = false;  // its message went to stderr
  };

  Id Start(std::unique_ptr<ReelSink> sink, uint64_t limit, std::string& error);
  // With mutex_ held: a reel that has just ended by itself says why, once.
  static void Report(Entry& entry);
  // With mutex_ held: the reels not yet stopped, as the core is told.
  int RecordingLocked() const;
  static ReelResult Result(Reel& reel);

  EmulatorCore& core_;
  uint64_t fileLimit_;
  std::function<void()> started_;
  mutable std::mutex mutex_;
  std::map<Id, Entry> reels_;
  Id nextId_ = 1;
};
