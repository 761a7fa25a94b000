// The emulator's own desktop window on Windows: the LCD scaled up, its soft buttons, the plug, a
// PNG of the picture, the connected applets and, with the web view on the network, the address
// for a phone with its QR code, on the network the user picks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorCore.h"
#include "tools/lcd-emulator/platform/NetworkAddresses.h"
#include "tools/lcd-emulator/snapshots/ReelRecorder.h"
#include "tools/lcd-emulator/views/LocalView.h"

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

// A view of the core whose window has a thread of its own, with the window's message loop, from
// Start until Stop; it observes the core for that long. What the user does (the soft buttons, the
// plug, Save PNG, Record) is posted to the io_context, whose thread drives the core; the window
// reads the core's state to paint it. It repaints when the core reports a change, never on a timer,
// and never waits for an applet: a stalled service or a flood of images leaves it answering. The
// mouse holds a soft button down while it presses it, and so do keys 1 to 4 (the core's
// HoldButton and LetGoButton). Closing the window calls Start's close on the io_context.
class WindowView : public LocalView, public EmulatorObserver {
 public:
  // LCD pixels become squares of this many screen pixels, the last row and column of each a
  // darker gap, as the cells of a real LCD.
  static constexpr int kScale = 4;

  WindowView(EmulatorCore& core, WindowInfo info);
  ~WindowView() override;
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // Opens the window, its input posted to io; close is posted there when the user closes it.
  // False with a message when it cannot (no display). Call it on io's thread.
  bool Start(boost::asio::io_context& io, std::function<void()> close, std::string& error);
  // Closes the window if it is open and ends its thread; after that nothing of it drives the
  // core. Harmless when stopped.
  void Stop();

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
  // Runs work on the io_context's thread, which drives the core.
  void Post(std::function<void()> work);
  void Act(Action action);
  // On the io_context's thread, as CheckReel.
  void Save();
  void Record();
  // The window repaints soon, from any thread.
  void Repaint();
  void SetNote(std::wstring note);
  std::wstring Note() const;
  // The menu of the phone's networks, under the phone panel's picker; the one chosen is shown.
  void PickNetwork(HWND__* window);
  // A reel that stopped by itself (its bound, a full disk) is let go, and the note says why.
  void CheckReel();

  EmulatorCore& core_;
  WindowInfo info_;
  boost::asio::io_context* io_ = nullptr;
  std::function<void()> close_;
  EmulatorCore::ObserverToken observing_;
  std::thread thread_;
  std::atomic<HWND__*> window_{nullptr};
  std::atomic<bool> repaintPosted_{false};
  // On the io_context's thread: false once stopped, for work posted by the window on its way.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ReelRecorder::Id reel_ = 0;
  std::string reelPath_;
  std::atomic<bool> recording_{false};  // reel_ is set, for the painting
  mutable std::mutex noteMutex_;
  std::wstring note_;  // what the last Save PNG or Record did
  // The rest belongs to the window's thread.
  std::unique_ptr<WindowPainter> painter_;
  std::array<bool, EmulatorCore::kSoftButtons> held_{};  // by the mouse or a key
  int mouseButton_ = -1;                                 // the soft button the mouse holds
  Action mouseAction_ = Action::kNone;
};
