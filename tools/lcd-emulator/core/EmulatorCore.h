// The emulated LCD service: one device, the applets that use it, and which one is on display.
#pragma once

#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lcdsvc/DeviceBitmap.h"
#include "lcdsvc/LcdSvc.h"
#include "tools/lcd-emulator/core/EmulatorObserver.h"

// The applet calls a fault can be aimed at.
enum class ServiceCall {
  kConnect,
  kEnumerate,
  kOpen,
  kClose,
  kReadSoftButtons,
  kUpdateBitmap,
  kSetAsForeground
};

struct AppletCounters {
  uint64_t frames = 0;  // images sent, whatever they were answered
  uint64_t buttonReads = 0;
  uint64_t enumerates = 0;
  uint64_t opens = 0;
  uint64_t closes = 0;
  uint64_t foregroundRequests = 0;
  uint64_t faults = 0;  // calls answered with an injected status
};

struct AppletState {
  int32_t id = -1;
  std::string name;  // UTF-8, as the applet sent it
  uint32_t priority = 0;
  bool hasImage = false;  // sent an image with a non-zero priority since its device opened
  bool onDisplay = false;
  int openDevices = 0;
  // Connections under this name since the emulator started (of names no applet is connected
  // under, only the kRememberedNames last ones are kept: an older one counts from 1 again).
  uint64_t connects = 0;
  AppletCounters counters;
};

struct EmulatorState {
  bool plugged = true;
  uint32_t buttons = 0;              // SoftButtonMask bits held down
  int32_t shown = -1;                // the applet on display, -1 for none
  int staleSeconds = 0;              // EmulatorCore::StaleSeconds when the state was read
  int recordingReels = 0;            // reels being recorded, to files or to memory
  std::vector<AppletState> applets;  // in connect order
};

// Its state is locked, so that a view on a thread of its own may read it; the emulator drives it
// from one thread, and observers come, go and are told of changes on that thread alone. Applet
// calls answer as the keyboard's service would; user calls act as the user at the keyboard.
class EmulatorCore {
 public:
  using Clock = std::chrono::steady_clock;
  // The soft buttons under the LCD, numbered from 0.
  static constexpr int kSoftButtons = 4;
  static constexpr int kMaxApplets = 32;
  static constexpr int kMaxDevicesPerApplet = 4;
  // Names of applets that have gone whose connect counts are kept, so that memory does not grow
  // with the number of peers that came and went.
  static constexpr size_t kRememberedNames = 64;
  static constexpr auto kTapHold = std::chrono::milliseconds(200);
  // A tapped button stays down until the applet on display has read it, or this long at most.
  static constexpr auto kTapLongestHold = std::chrono::milliseconds(2000);
  // The picture on display is called stale once its applet has sent none for longer than this.
  static constexpr auto kStaleAfter = std::chrono::seconds(2);

  // An observer's registration: the observer is told of changes for as long as its token
  // lives, and is let go when the token is destroyed or reset.
  class ObserverToken {
   public:
    ObserverToken() = default;
    ~ObserverToken() { Reset(); }
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    void Reset();

   private:
    friend class EmulatorCore;
    ObserverToken(EmulatorCore* core, EmulatorObserver* observer)
        : core_(core), observer_(observer) {}
    EmulatorCore* core_ = nullptr;
    EmulatorObserver* observer_ = nullptr;
  };

  // The observer is told of every change until the token goes; an observer let go while
  // changes are being reported hears no more of them.
  [[nodiscard]] ObserverToken Observe(EmulatorObserver* observer);

  // Applet side. drop, when called, ends the applet's connection from the service's side. A call
  // for an applet that is gone answers kLcdBrokenConnection.
  uint32_t Connect(const std::string& name, std::function<void()> drop, int32_t& applet);
  void Disconnect(int32_t applet);
  uint32_t Enumerate(int32_t applet, int32_t index, LcdDeviceDescription& description);
  uint32_t Open(int32_t applet, int32_t index, int32_t& device);
  uint32_t Close(int32_t applet, int32_t device);
  uint32_t ReadSoftButtons(int32_t applet, int32_t device, uint32_t& buttons);
  uint32_t UpdateBitmap(int32_t applet, int32_t device, const DeviceBitmap& bitmap,
                        uint32_t priority);
  uint32_t SetAsForeground(int32_t applet, int32_t device, uint32_t foreground);

  // User side. Buttons are 0 to kSoftButtons - 1; others are ignored.
  void PressButton(int button);
  void ReleaseButton(int button);
  // Press now, release after kTapHold once the applet on display has read it.
  void TapButton(int button, Clock::time_point now);
  // A person's press, with a mouse, a key or a finger: the button is down from now until
  // LetGoButton, which ends it as a tap from the moment of the press, so that a press shorter
  // than the applet's reading interval still reaches the applet on display. A second hold of a
  // held button changes nothing.
  void HoldButton(int button, Clock::time_point now);
  // Lets go of a held button (see HoldButton); a button not held is released.
  void LetGoButton(int button);
  void ReleaseDueTaps(Clock::time_point now);
  void Unplug();
  void Plug();
  bool IsPlugged() const;
  // A stalled service reads nothing more from its applets, as a hung one would, until resumed;
  // the control interface and the views go on. A change is reported as kState.
  void SetStalled(bool stalled);
  bool IsStalled() const;
  // Brings the next of the applets of equal top priority on display (as a foreground request).
  void CycleEqualApplets();
  // The next `count` applet calls (of that kind, or any) answer status, whatever they ask.
  void InjectFault(std::optional<ServiceCall> call, uint32_t status, int count);
  // Ends an applet's connection; false when there is no such applet.
  bool DropApplet(int32_t applet);

  // Whole seconds since the applet on display last sent a picture (changed or not) once that is
  // more than kStaleAfter ago; else 0, and 0 with nothing on display or the device unplugged.
  int StaleSeconds(Clock::time_point now) const;
  // Reports a kState change whenever StaleSeconds changes; call it when NextDue says.
  void CheckStaleness(Clock::time_point now);
  // The earliest moment from which ReleaseDueTaps or CheckStaleness has something to change,
  // none while nothing waits; it moves with each change the core reports, never earlier than
  // a moment already reported unless a change came in between.
  std::optional<Clock::time_point> NextDue(Clock::time_point now) const;

  // The reels' recorder tells how many reels it records, for the views to show; a change is
  // reported as kState.
  void SetRecordingReels(int count);

  EmulatorState State() const;
  // What the LCD shows: the image of the applet on display, else all dark.
  DeviceBitmap ShownImage() const;

 private:
  struct Device {
    int32_t applet;
    uint32_t plugGeneration;
  };
  struct Applet {
    std::string name;
    std::function<void()> drop;
    uint32_t priority = 0;
    bool hasImage = false;
    uint64_t foregroundOrder = 0;  // 0: no request
    DeviceBitmap image{};
    Clock::time_point imageAt{};  // when it last sent an image
    AppletCounters counters;
  };
  struct Fault {
    std::optional<ServiceCall> call;
    uint32_t status;
    int left;
  };
  struct Tap {
    Clock::time_point pressedAt;
    bool seen = false;
  };

  template <typename Body>
  uint32_t AppletCall(int32_t applet, ServiceCall call, uint64_t AppletCounters::*counter,
                      Body body);
  // Each runs with the lock held.
  bool TakeFault(ServiceCall call, uint32_t& status);
  int32_t ShownLocked() const;
  int StaleSecondsLocked(Clock::time_point now) const;
  // kLcdSuccess for a device of this applet that is attached, else the status to answer.
  uint32_t CheckDevice(int32_t applet, int32_t device) const;
  int OpenDeviceCount(int32_t applet) const;
  // Null once the applet is gone (its connection was dropped while requests were under way).
  Applet* FindApplet(int32_t applet);
  void ForgetApplet(int32_t applet);
  void Notify(EmulatorChange change);
  void Unobserve(EmulatorObserver* observer);

  mutable std::mutex mutex_;
  // Touched only on the thread that drives the core; null where an observer was let go while
  // changes were being reported, removed once they have been.
  std::vector<EmulatorObserver*> observers_;
  int notifying_ = 0;
  std::map<int32_t, Applet> applets_;  // ids count up, so this is connect order
  std::map<int32_t, Device> devices_;
  std::map<std::string, uint64_t> connectsByName_;
  std::deque<std::string> goneNames_;  // names no applet is connected under, oldest first
  std::vector<Fault> faults_;
  std::map<int, Tap> taps_;
  std::map<int, Clock::time_point> held_;  // HoldButton's, by button
  int32_t nextApplet_ = 1;
  int32_t nextDevice_ = 1;
  uint64_t nextForegroundOrder_ = 1;
  uint32_t plugGeneration_ = 0;
  bool plugged_ = true;
  bool stalled_ = false;
  uint32_t buttons_ = 0;
  int reportedStaleSeconds_ = 0;
  int recordingReels_ = 0;
};
