// The emulated service's rules: devices and plugging, arbitration, buttons, injected faults.
#include "tools/lcd-emulator/core/EmulatorCore.h"

#include <algorithm>

namespace {

bool IsButton(int button) { return button >= 0 && button < EmulatorCore::kSoftButtons; }

uint32_t ButtonBit(int button) { return 1u << button; }

}  // namespace

EmulatorCore::ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : core_(other.core_), observer_(other.observer_) {
  other.core_ = nullptr;
  other.observer_ = nullptr;
}

EmulatorCore::ObserverToken& EmulatorCore::ObserverToken::operator=(
    ObserverToken&& other) noexcept {
  if (this != &other) {
    Reset();
    std::swap(core_, other.core_);
    std::swap(observer_, other.observer_);
  }
  return *this;
}

void EmulatorCore::ObserverToken::Reset() {
  if (core_) core_->Unobserve(observer_);
  core_ = nullptr;
  observer_ = nullptr;
}

EmulatorCore::ObserverToken EmulatorCore::Observe(EmulatorObserver* observer) {
  observers_.push_back(observer);
  return ObserverToken(this, observer);
}

void EmulatorCore::Unobserve(EmulatorObserver* observer) {
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it == observers_.end()) return;
  if (notifying_) {
    *it = nullptr;
  } else {
    observers_.erase(it);
  }
}

uint32_t EmulatorCore::Connect(const std::string& name, std::function<void()> drop,
                               int32_t& applet) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t status;
    // A fault answers before anything is registered: applet keeps its old value and the name's
    // count does not rise.
    if (TakeFault(ServiceCall::kConnect, status)) return status;
    if (applets_.size() >= kMaxApplets) return kLcdTooManyHandles;
    applet = nextApplet_++;
    Applet& a = applets_[applet];
    a.name = name;
    a.drop = std::move(drop);
    ++connectsByName_[name];
    // A name in use must not stay in goneNames_, or its count could be thrown out while State
    // still looks it up.
    goneNames_.erase(std::remove(goneNames_.begin(), goneNames_.end(), name), goneNames_.end());
  }
  Notify(EmulatorChange::kState);
  return kLcdSuccess;
}

void EmulatorCore::Disconnect(int32_t applet) {
  bool wasShown;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An id that DropApplet has already removed ends here, so a connection may report its end
    // after being dropped.
    if (!applets_.count(applet)) return;
    // Must be asked before ForgetApplet, which takes the applet out of the choice.
    wasShown = ShownLocked() == applet;
    ForgetApplet(applet);
  }
  Notify(wasShown ? EmulatorChange::kImage : EmulatorChange::kState);
}

// Every applet call: under the lock it is counted, answers an injected fault if one is due, and
// otherwise runs body; views then hear of a new picture when the call changed what is shown.
template <typename Body>
uint32_t EmulatorCore::AppletCall(int32_t applet, ServiceCall call,
                                  uint64_t AppletCounters::*counter, Body body) {
  uint32_t status;
  EmulatorChange change = EmulatorChange::kState;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Applet* a = FindApplet(applet);
    if (!a) return kLcdBrokenConnection;
    // Counted before the fault is looked for, so a call answered by a fault raises both its own
    // counter and faults.
    ++(a->counters.*counter);
    const int32_t shownBefore = ShownLocked();
    if (TakeFault(call, status)) {
      ++a->counters.faults;
    } else {
      status = body(*a);
    }
    const int32_t shownAfter = ShownLocked();
    // A new picture from the applet already on display leaves the shown id as it was, so it has to
    // be recognised separately. A picture from an applet hidden behind another counts as a state
    // change only.
    const bool newFrame = call == ServiceCall::kUpdateBitmap && status == kLcdSuccess;
    if (shownAfter != shownBefore || (newFrame && shownAfter == applet)) {
      change = EmulatorChange::kImage;
    }
  }
  Notify(change);
  return status;
}

uint32_t EmulatorCore::Enumerate(int32_t applet, int32_t index, LcdDeviceDescription& description) {
  return AppletCall(applet, ServiceCall::kEnumerate, &AppletCounters::enumerates, [&](Applet&) {
    // There is a single device, at index 0, and an unplugged one is simply not listed.
    if (index != 0 || !plugged_) return kLcdNoMoreItems;
    description = LcdDeviceDescription{kLcdWidth, kLcdHeight, 8, 4};
    return kLcdSuccess;
  });
}

uint32_t EmulatorCore::Open(int32_t applet, int32_t index, int32_t& device) {
  return AppletCall(applet, ServiceCall::kOpen, &AppletCounters::opens, [&](Applet&) {
    if (index != 0) return kLcdNoMoreItems;
    if (!plugged_) return kLcdDeviceNotConnected;
    if (OpenDeviceCount(applet) >= kMaxDevicesPerApplet) return kLcdTooManyHandles;
    device = nextDevice_++;
    // The device remembers the plug generation it was opened in; CheckDevice compares it on later
    // calls.
    devices_[device] = Device{applet, plugGeneration_};
    return kLcdSuccess;
  });
}

uint32_t EmulatorCore::Close(int32_t applet, int32_t device) {
  return AppletCall(applet, ServiceCall::kClose, &AppletCounters::closes, [&](Applet& a) {
    auto it = devices_.find(device);
    if (it == devices_.end() || it->second.applet != applet) return kLcdInvalidHandle;
    // A device of an unplugged keyboard is closed as well, so that the applet can open anew.
    devices_.erase(it);
    // With two devices open, closing one leaves the picture up; closing the last one takes the
    // applet off the display.
    if (OpenDeviceCount(applet) == 0) a.hasImage = false;
    return kLcdSuccess;
  });
}

uint32_t EmulatorCore::ReadSoftButtons(int32_t applet, int32_t device, uint32_t& buttons) {
  return AppletCall(applet, ServiceCall::kReadSoftButtons, &AppletCounters::buttonReads,
                    [&](Applet&) {
                      const uint32_t status = CheckDevice(applet, device);
                      if (status != kLcdSuccess) return status;
                      const bool shown = ShownLocked() == applet;
                      // An applet that is not on display gets success with no buttons down, so a
                      // press reaches only the applet the user sees.
                      buttons = shown ? buttons_ : 0;
                      if (shown) {
                        // Tells ReleaseDueTaps that the press was delivered. A read by a hidden
                        // applet does not count.
                        for (auto& [button, tap] : taps_) tap.seen = true;
                      }
                      return kLcdSuccess;
                    });
}

uint32_t EmulatorCore::UpdateBitmap(int32_t applet, int32_t device, const DeviceBitmap& bitmap,
                                    uint32_t priority) {
  return AppletCall(applet, ServiceCall::kUpdateBitmap, &AppletCounters::frames, [&](Applet& a) {
    const uint32_t status = CheckDevice(applet, device);
    if (status != kLcdSuccess) return status;
    // Refused before anything is stored, so the previous picture, its time and its priority stay.
    if (bitmap.format != kDeviceBitmapFormat) return kLcdInvalidParameter;
    a.image = bitmap;
    a.imageAt = Clock::now();
    a.priority = priority;
    // Priority 0 is accepted but takes the applet out of the choice for the display.
    a.hasImage = priority != 0;
    return kLcdSuccess;
  });
}

uint32_t EmulatorCore::SetAsForeground(int32_t applet, int32_t device, uint32_t foreground) {
  return AppletCall(applet, ServiceCall::kSetAsForeground, &AppletCounters::foregroundRequests,
                    [&](Applet& a) {
                      const uint32_t status = CheckDevice(applet, device);
                      if (status == kLcdSuccess) {
                        // Each request gets a higher number than those before it, so the latest
                        // wins among equal priorities; 0 withdraws the request.
                        a.foregroundOrder = foreground ? nextForegroundOrder_++ : 0;
                      }
                      return status;
                    });
}

void EmulatorCore::PressButton(int button) {
  if (!IsButton(button)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buttons_ |= ButtonBit(button);
    taps_.erase(button);
    held_.erase(button);
  }
  Notify(EmulatorChange::kState);
}

void EmulatorCore::ReleaseButton(int button) {
  if (!IsButton(button)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buttons_ &= ~ButtonBit(button);
    taps_.erase(button);
    held_.erase(button);
  }
  Notify(EmulatorChange::kState);
}

void EmulatorCore::HoldButton(int button, Clock::time_point now) {
  if (!IsButton(button)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.count(button)) return;
    buttons_ |= ButtonBit(button);
    taps_.erase(button);
    held_[button] = now;
  }
  Notify(EmulatorChange::kState);
}

void EmulatorCore::LetGoButton(int button) {
  if (!IsButton(button)) return;
  std::optional<Clock::time_point> pressedAt;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(button);
    if (it != held_.end()) {
      pressedAt = it->second;
      held_.erase(it);
    }
  }
  if (pressedAt) {
    TapButton(button, *pressedAt);
  } else {
    ReleaseButton(button);
  }
}

void EmulatorCore::TapButton(int button, Clock::time_point now) {
  if (!IsButton(button)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buttons_ |= ButtonBit(button);
    held_.erase(button);
    taps_[button] = Tap{now, false};
  }
  Notify(EmulatorChange::kState);
}

void EmulatorCore::ReleaseDueTaps(Clock::time_point now) {
  bool released = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = taps_.begin(); it != taps_.end();) {
      const auto held = now - it->second.pressedAt;
      // A tap read after 50 ms is released by the first call at 200 ms or later; one read after
      // 700 ms by the next call after that; one never read at 2000 ms.
      if (held >= kTapHold && (it->second.seen || held >= kTapLongestHold)) {
        buttons_ &= ~ButtonBit(it->first);
        it = taps_.erase(it);
        released = true;
      } else {
        ++it;
      }
    }
  }
  if (released) Notify(EmulatorChange::kState);
}

void EmulatorCore::Unplug() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_) return;
    plugged_ = false;
    // Devices opened before this keep the old number, so they answer kLcdDeviceNotConnected even
    // after Plug, until the applet opens a new one.
    ++plugGeneration_;
    // Without this the old pictures would come back on display as soon as the device is plugged
    // in.
    for (auto& [id, applet] : applets_) applet.hasImage = false;
  }
  Notify(EmulatorChange::kImage);
}

void EmulatorCore::Plug() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (plugged_) return;
    plugged_ = true;
  }
  // Not a picture change: Unplug cleared the images and CheckDevice refuses new ones while
  // unplugged, so nothing is on display yet.
  Notify(EmulatorChange::kState);
}

bool EmulatorCore::IsPlugged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return plugged_;
}

void EmulatorCore::SetStalled(bool stalled) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stalled_ == stalled) return;
    stalled_ = stalled;
  }
  Notify(EmulatorChange::kState);
}

bool EmulatorCore::IsStalled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stalled_;
}

void EmulatorCore::CycleEqualApplets() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int32_t shown = ShownLocked();
    if (shown < 0) return;
    const uint32_t top = applets_.at(shown).priority;
    std::vector<int32_t> equals;
    for (const auto& [id, a] : applets_) {
      if (a.hasImage && a.priority == top) equals.push_back(id);
    }
    if (equals.size() < 2) return;
    // The map yields ids in ascending order, which upper_bound needs. With equals 2, 5 and 9,
    // shown 5 leads to 9, and shown 9 finds the end and wraps to 2.
    auto next = std::upper_bound(equals.begin(), equals.end(), shown);
    applets_.at(next == equals.end() ? equals.front() : *next).foregroundOrder =
        nextForegroundOrder_++;
  }
  Notify(EmulatorChange::kImage);
}

void EmulatorCore::InjectFault(std::optional<ServiceCall> call, uint32_t status, int count) {
  // TakeFault removes a fault when its count reaches exactly 0, which a count starting at 0 or
  // below would never do.
  if (count <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(Fault{call, status, count});
}

bool EmulatorCore::DropApplet(int32_t applet) {
  bool wasShown;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = applets_.find(applet);
    if (it == applets_.end()) return false;
    wasShown = ShownLocked() == applet;
    // Runs with the lock held, so drop must not call back into the core on this thread. It comes
    // before ForgetApplet, which destroys it along with the applet.
    if (it->second.drop) it->second.drop();
    ForgetApplet(applet);
  }
  Notify(wasShown ? EmulatorChange::kImage : EmulatorChange::kState);
  return true;
}

int EmulatorCore::StaleSeconds(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return StaleSecondsLocked(now);
}

void EmulatorCore::CheckStaleness(Clock::time_point now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int stale = StaleSecondsLocked(now);
    // Frequent calls cause at most one report for each change: ages of 2.3 s and 2.8 s both give
    // 2, and 3.1 s reports again. A fresh picture brings it back to 0, which is reported too.
    if (stale == reportedStaleSeconds_) return;
    reportedStaleSeconds_ = stale;
  }
  Notify(EmulatorChange::kState);
}

void EmulatorCore::SetRecordingReels(int count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count == recordingReels_) return;
    recordingReels_ = count;
  }
  Notify(EmulatorChange::kState);
}

std::optional<EmulatorCore::Clock::time_point> EmulatorCore::NextDue(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Clock::time_point> due;
  const auto take = [&due](Clock::time_point at) {
    if (!due || at < *due) due = at;
  };
  for (const auto& [button, tap] : taps_) {
    take(tap.pressedAt + (tap.seen ? kTapHold : kTapLongestHold));
  }
  const int stale = StaleSecondsLocked(now);
  if (stale != reportedStaleSeconds_) {
    take(now);
  } else {
    const int32_t shown = ShownLocked();
    if (shown >= 0 && plugged_) {
      // Just past kStaleAfter the picture turns stale; from then on each whole second counts.
      const Clock::time_point at = applets_.at(shown).imageAt;
      take(stale == 0 ? at + kStaleAfter + std::chrono::milliseconds(1)
                      : at + std::chrono::seconds(stale + 1));
    }
  }
  return due;
}

EmulatorState EmulatorCore::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  EmulatorState state;
  state.plugged = plugged_;
  state.buttons = buttons_;
  state.shown = ShownLocked();
  state.staleSeconds = StaleSecondsLocked(Clock::now());
  state.recordingReels = recordingReels_;
  for (const auto& [id, a] : applets_) {
    AppletState s;
    s.id = id;
    s.name = a.name;
    s.priority = a.priority;
    s.hasImage = a.hasImage;
    s.onDisplay = id == state.shown;
    s.openDevices = OpenDeviceCount(id);
    s.connects = connectsByName_.at(a.name);
    s.counters = a.counters;
    state.applets.push_back(s);
  }
  return state;
}

DeviceBitmap EmulatorCore::ShownImage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const int32_t shown = ShownLocked();
  if (shown >= 0) return applets_.at(shown).image;
  DeviceBitmap blank{};
  blank.format = kDeviceBitmapFormat;
  return blank;
}

// The earliest injected fault that fits is used up first. With one fault for any call followed by
// two for kOpen, three opens take the general one, then the other two.
bool EmulatorCore::TakeFault(ServiceCall call, uint32_t& status) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->call && *it->call != call) continue;
    status = it->status;
    if (--it->left == 0) faults_.erase(it);
    return true;
  }
  return false;
}

// Among the applets with an image of non-zero priority, the highest priority; among equals the
// latest foreground request, else the first to connect.
int32_t EmulatorCore::ShownLocked() const {
  int32_t best = -1;
  for (const auto& [id, a] : applets_) {
    if (!a.hasImage) continue;
    if (best < 0) {
      best = id;
      continue;
    }
    const Applet& b = applets_.at(best);
    // Strict comparisons keep the earlier id on a full tie. Priorities 64, 128 and 128 with
    // foreground orders 0, 0 and 3 choose the third applet; with orders 0, 0 and 0, the second.
    if (a.priority > b.priority ||
        (a.priority == b.priority && a.foregroundOrder > b.foregroundOrder)) {
      best = id;
    }
  }
  return best;
}

int EmulatorCore::StaleSecondsLocked(Clock::time_point now) const {
  const int32_t shown = ShownLocked();
  if (shown < 0 || !plugged_) return 0;
  const auto age = now - applets_.at(shown).imageAt;
  // An age of exactly 2 s is not stale yet, and 2.4 s gives 2, so the result is 0 or at least 2.
  if (age <= kStaleAfter) return 0;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(age).count());
}

uint32_t EmulatorCore::CheckDevice(int32_t applet, int32_t device) const {
  auto it = devices_.find(device);
  if (it == devices_.end() || it->second.applet != applet) return kLcdInvalidHandle;
  // A handle from before an unplugging is still this applet's own, so it gets a different answer
  // from an unknown one and can still be closed.
  if (!plugged_ || it->second.plugGeneration != plugGeneration_) return kLcdDeviceNotConnected;
  return kLcdSuccess;
}

EmulatorCore::Applet* EmulatorCore::FindApplet(int32_t applet) {
  auto it = applets_.find(applet);
  return it == applets_.end() ? nullptr : &it->second;
}

int EmulatorCore::OpenDeviceCount(int32_t applet) const {
  return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [applet](const auto& d) {
    return d.second.applet == applet;
  }));
}

// The applet must exist, as the lookup is not checked; callers test that under the same lock.
void EmulatorCore::ForgetApplet(int32_t applet) {
  auto it = applets_.find(applet);
  // Taken out before the erase, because the name is needed afterwards to see whether another
  // applet shares it.
  const std::string name = std::move(it->second.name);
  applets_.erase(it);
  const bool nameInUse = std::any_of(applets_.begin(), applets_.end(),
                                     [&name](const auto& a) { return a.second.name == name; });
  if (!nameInUse) {
    goneNames_.push_back(name);
    // When a 65th name goes, the one gone longest loses its count and starts at 1 if it connects
    // again.
    if (goneNames_.size() > kRememberedNames) {
      connectsByName_.erase(goneNames_.front());
      goneNames_.pop_front();
    }
  }
  for (auto it = devices_.begin(); it != devices_.end();) {
    it = it->second.applet == applet ? devices_.erase(it) : std::next(it);
  }
}

void EmulatorCore::Notify(EmulatorChange change) {
  // By index: an observer may register another, or let one go, while it is told.
  ++notifying_;
  for (size_t i = 0; i < observers_.size(); ++i) {
    if (observers_[i]) observers_[i]->OnEmulatorChanged(change);
  }
  if (--notifying_ == 0) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
  }
}
