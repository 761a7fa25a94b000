// The real processes of a flight: the emulator, flightlcd.exe under Wine, and the datagrams.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/reliability/AppletProcess.h"
#include "tests/reliability/ControlChannel.h"
#include "tests/reliability/TelemetryStream.h"
#include "tests/tools/EmulatorProcess.h"

class AppletRig {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* kDisplayName = "ZELQUA Mod by Tob_Wrenly";
  // At most this many datagrams in flight while keeping up: far fewer than the applet's socket
  // buffer holds, so none is lost.
  static constexpr uint64_t kWindow = 32;

  explicit AppletRig(std::string appletProgram = AppletProcess::DefaultProgram());
  ~AppletRig();
  AppletRig(const AppletRig&) = delete;
  AppletRig& operator=(const AppletRig&) = delete;

  // The emulator up, port 6060 free, the applet started and showing its first image; false
  // with the reason otherwise.
  bool Start(std::string& error);
  // The emulator again on the same ports, after a Kill, followed from its first moment:
  // serviceBack is when its service port first took a connection, firstImage when it had the
  // applet's first image. False when it did not start or no image came.
  bool RestartEmulator(Clock::time_point& serviceBack, Clock::time_point& firstImage);

  EmulatorProcess& Emulator() { return emulator_; }
  AppletProcess& Applet() { return applet_; }
  ControlChannel& Control() { return control_; }
  TelemetryStream& Stream() { return stream_; }

  uint64_t Frames() { return control_.Frames(kDisplayName); }
  bool WaitForFrames(uint64_t target, std::chrono::milliseconds patience);
  // Until the applet has connected to the emulator under its name; false after the patience.
  bool WaitForConnect(std::chrono::milliseconds patience);
  // The frame count once it has not changed for `quiet`, or after 10 s of change.
  uint64_t WaitUntilSettled(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
  // Sends datagrams first .. first + count - 1 as fast as the applet draws them, never more than
  // kWindow ahead of its frames; false when it stopped drawing.
  bool SendKeepingUp(uint64_t first, uint64_t count);
  // The picture on the LCD as the control interface prints it.
  std::string Image();
  // Whether the LCD shows datagram n's values: once the frames have settled, its picture stays
  // the same when n is sent again.
  bool ShowsDatagram(uint64_t n);

 private:
  EmulatorProcess emulator_;
  AppletProcess applet_;
  ControlChannel control_;
  TelemetryStream stream_;
};
