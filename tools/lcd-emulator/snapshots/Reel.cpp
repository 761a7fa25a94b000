// A reel's frames appended in place, each write undone when it fails.
#include "tools/lcd-emulator/snapshots/Reel.h"

#include <algorithm>

namespace {

// Records pictures as APNG frames appended to a sink, patching the frame count and the last
// frame's duration in place. Begin must succeed first; Show and Tick then bridge long gaps and
// bring the last duration up to date, and Show appends what changed. Frames are first written with
// duration 0, since how long one lasts is known only later. Once ended_ is set, Show, Tick and
// Finish write nothing more.
constexpr uint64_t kDurationRewriteMs = 1000;

std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

Reel::Reel(std::unique_ptr<ReelSink> sink, uint64_t limit, int scale)
    : encoder_(scale), sink_(std::move(sink)), limit_(limit) {}

bool Reel::Begin(const DeviceBitmap& image, Clock::time_point now) {
  origin_ = now;
  last_ = image;
  uint32_t sequence = 0;
  const std::vector<uint8_t> header = encoder_.Header(1);
  // Sequence 0 makes this the IDAT frame, which must be the full picture; a default ReelRect
  // covers the whole LCD.
  const std::vector<uint8_t> frame = encoder_.Frame(sequence, image, ReelRect{}, 0);
  const std::vector<uint8_t> bytes = Joined(Joined(header, frame), ReelEncoder::End());
  if (bytes.size() > limit_) {
    message_ = "the reel's bound (" + std::to_string(limit_) + " bytes) is below one frame";
  } else if (!sink_->WriteAt(0, bytes)) {
    message_ = "cannot write " + sink_->Where() + ": " + sink_->Error();
  } else {
    frames_ = 1;
    sequence_ = sequence;
    lastFctlAt_ = header.size();
    end_ = header.size() + frame.size();
    return true;
  }
  sink_->Discard();
  ended_ = true;
  return false;
}

bool Reel::Show(const DeviceBitmap& image, Clock::time_point now) {
  if (ended_) return false;
  const std::optional<ReelRect> changed = ReelEncoder::ChangedRect(last_, image);
  if (!changed) return true;
  const uint64_t nowMs = Milliseconds(now);
  // The old frame is settled first: CatchUp still needs the old picture in last_, and the new
  // frame starts where the old one ends.
  if (!CatchUp(nowMs) || !SetLastDuration(nowMs)) return false;
  if (!Append(image, *changed, nowMs)) return false;
  last_ = image;
  return true;
}

bool Reel::Tick(Clock::time_point now) {
  if (ended_) return false;
  const uint64_t nowMs = Milliseconds(now);
  if (!CatchUp(nowMs)) return false;
  // With the duration written at 5000, a tick at 5999 leaves it alone and one at 6000 rewrites it.
  return nowMs - writtenDurationAtMs_ < kDurationRewriteMs || SetLastDuration(nowMs);
}

void Reel::Finish(Clock::time_point now) {
  if (ended_) return;
  const uint64_t nowMs = Milliseconds(now);
  if (CatchUp(nowMs) && SetLastDuration(nowMs)) ended_ = true;
}

uint64_t Reel::Milliseconds(Clock::time_point now) const {
  return static_cast<uint64_t>(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(now - origin_).count()));
}

bool Reel::CatchUp(uint64_t nowMs) {
  // With lastStartMs_ 0 and nowMs 150000, frames are added at 65535 and 131070, leaving 18930 for
  // the last one. The difference is unsigned, so nowMs must not lie before lastStartMs_.
  while (nowMs - lastStartMs_ > ReelEncoder::kLongestFrameMs) {
    const uint64_t startMs = lastStartMs_ + ReelEncoder::kLongestFrameMs;
    if (!SetLastDuration(startMs) || !Append(last_, ReelRect{0, 0, 1, 1}, startMs)) return false;
  }
  return true;
}

bool Reel::SetLastDuration(uint64_t nowMs) {
  const auto delay = static_cast<uint32_t>(nowMs - lastStartMs_);
  if (!sink_->WriteAt(lastFctlAt_, encoder_.Fctl(lastFctlSequence_, lastRect_, delay))) {
    ended_ = true;
    message_ = "cannot write " + sink_->Where() + ": " + sink_->Error();
    return false;
  }
  writtenDurationAtMs_ = nowMs;
  return true;
}

bool Reel::Append(const DeviceBitmap& image, const ReelRect& rect, uint64_t startMs) {
  // A copy, so that sequence_ stays as it was when the frame does not get in.
  uint32_t sequence = sequence_;
  const std::vector<uint8_t> frame = encoder_.Frame(sequence, image, rect, 0);
  if (end_ + frame.size() + ReelEncoder::kEndSize > limit_) {
    return Stop("its bound of " + std::to_string(limit_ >> 10) + " KiB is reached", startMs);
  }
  // The count is raised only after the frame is in place, so that it does not promise a frame the
  // sink lacks.
  if (!sink_->WriteAt(end_, Joined(frame, ReelEncoder::End())) ||
      !sink_->WriteAt(ReelEncoder::kActlOffset, encoder_.Actl(frames_ + 1))) {
    // Kept now, as the sink calls below may replace the error.
    const std::string why = sink_->Error();
    // Back to the reel as it was: its frames, its count, its IEND.
    if (!sink_->Truncate(end_ + ReelEncoder::kEndSize) ||
        !sink_->WriteAt(end_, ReelEncoder::End()) ||
        !sink_->WriteAt(ReelEncoder::kActlOffset, encoder_.Actl(frames_))) {
      sink_->Discard();
      ended_ = true;
      message_ = "cannot write " + sink_->Where() + " (" + why + "), nor put it back: removed";
      return false;
    }
    return Stop(why, startMs);
  }
  // These take the old end_ and sequence_, so they come before both move on. A second frame uses 1
  // for its fcTL and 2 for its fdAT, leaving sequence_ at 3.
  lastFctlAt_ = end_;
  lastFctlSequence_ = sequence_;
  lastRect_ = rect;
  lastStartMs_ = startMs;
  writtenDurationAtMs_ = startMs;
  end_ += frame.size();
  sequence_ = sequence;
  ++frames_;
  return true;
}

bool Reel::Stop(const std::string& why, uint64_t nowMs) {
  // When this write fails it sets message_ itself, and that message is the one kept.
  SetLastDuration(nowMs);
  ended_ = true;
  if (message_.empty()) {
    message_ = "reel " + sink_->Where() + " stopped: " + why + "; its " + std::to_string(frames_) +
               " frames (" + std::to_string(Bytes()) + " bytes) are kept";
  }
  return false;
}
