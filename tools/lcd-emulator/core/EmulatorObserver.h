// What a view of the emulator is told: something it may show has changed.
#pragma once

enum class EmulatorChange {
  kImage,  // the picture on the LCD (also when another applet came on display)
  kState,  // applets, counters, plug state, buttons
};

class EmulatorObserver {
 public:
  virtual ~EmulatorObserver() = default;
  // May come from any thread that drives the core, never with the core locked: an observer may
  // read the core's state from here.
  virtual void OnEmulatorChanged(EmulatorChange change) = 0;
};
