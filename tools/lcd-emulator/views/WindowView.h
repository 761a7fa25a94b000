// The emulator's own desktop window on Windows: the LCD scaled up, its soft buttons, the plug, a
// PNG of the picture, the connected applets and, with the web view on the network, the address
// for a phone with its QR code, on the network the user picks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/platform/NetworkAddresses.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"

struct HWND__;
class WindowPainter;

// What the window shows besides the core, and where Save PNG and Record write.
struct WindowInfo {
  uint16_t servicePort = 0;
  uint16_t controlPort = 0;
  std::string saveDirectory = ".";
  // The web view's addresses for a phone, one for each of the machine's networks (a PC may have
  // Wi-Fi, a cable and a VPN); when there are any, a panel beside the LCD shows one of them with
  // its QR code, the first at start, another when the user picks its network, and the window is
  // wider by that panel.
  std::vector<PhoneAddress> phoneAddresses;
  ReelRecorder* reels = nullptr;  // none: no Record button
};

// A view of the core that runs on a thread of its own, with the window's message loop, from
// Start until Stop, and observes the core for that long. It repaints when the core reports a
// change, never on a timer, and never waits for an applet: a stalled service or a flood of images
// leaves it answering. The mouse holds a soft button down while it presses it, and so do keys 1
// to 4; a press shorter than the applet's reading interval still reaches the applet on display
// (as a tap). Closing the window only marks it closed: the caller ends the emulator on IsClosed.
class WindowView : public EmulatorObserver {
 public:
  // LCD pixels become squares of this many screen pixels, the last row and column of each a
  // darker gap, as the cells of a real LCD.
  static constexpr int kScale = 4;

  WindowView(EmulatorCore& core, WindowInfo info);
  ~WindowView() override;
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // Opens the window; false with a message when it cannot (no display). Call it while no other
  // thread drives the core.
  bool Start(std::string& error);
  // Closes the window if it is open and ends its thread; after that nothing of it drives the
  // core. Harmless when stopped.
  void Stop();
  // The user closed the window.
  bool IsClosed() const { return closed_; }

  void OnEmulatorChanged(EmulatorChange change) override;

 private:
  enum class Action { kNone, kPlug, kSave, kRecord, kNetwork };

  void Run(std::promise<std::string>& started);
  // The window procedure's work, on the window's thread; the types are those of WPARAM, LPARAM
  // and LRESULT.
  intptr_t HandleMessage(HWND__* window, unsigned message, uintptr_t wParam, intptr_t lParam);
  static intptr_t __stdcall WindowProc(HWND__* window, unsigned message, uintptr_t wParam,
                                       intptr_t lParam);
  void OnMouseDown(HWND__* window, int x, int y);
  void OnMouseUp(int x, int y);
  // The action button under the point, kNone when there is none.
  Action ActionAt(int x, int y) const;
  void Hold(int button);
  void LetGo(int button);
  void LetGoAll();
  void Act(Action action);
  void Save();
  void Record();
  // The menu of the phone's networks, under the phone panel's picker; the one chosen is shown.
  void PickNetwork(HWND__* window);
  // A reel that stopped by itself (its bound, a full disk) is let go, and the note says why.
  void CheckReel();

  EmulatorCore& core_;
  WindowInfo info_;
  std::thread thread_;
  std::atomic<HWND__*> window_{nullptr};
  std::atomic<bool> repaintPosted_{false};
  std::atomic<bool> closed_{false};
  // The rest belongs to the window's thread.
  std::unique_ptr<WindowPainter> painter_;
  std::array<std::optional<EmulatorCore::Clock::time_point>, 4> heldSince_;
  int mouseButton_ = -1;  // the soft button the mouse holds
  Action mouseAction_ = Action::kNone;
  std::wstring note_;  // what the last Save PNG or Record did
  ReelRecorder::Id reel_ = 0;
  std::string reelPath_;
};
