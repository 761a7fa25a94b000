// A 32-bit applet's whole session through the 32-bit LcdSvc.dll, loaded at run time, against the
// service at LCDSVC_ADDRESS: every call looked up by name and each answer printed. Exits 0 when
// every call answered as it should. scripts/lcdsvc-dll32 runs it under 32-bit Wine.
#include <windows.h>

#include <cstdio>

#include "lcdsvc/LcdSvc.h"

namespace {

// Once set, this is never cleared, so the session carries on after a wrong answer and prints the
// remaining ones; main turns it into the exit code at the end.
bool failed = false;

// Prints the call's answer; a failure when it is not the one expected.
void Check(const char* call, uint32_t status, uint32_t expected = kLcdSuccess) {
  std::printf("%s -> %u\n", call, static_cast<unsigned>(status));
  if (status != expected) {
    std::printf("  expected %u\n", static_cast<unsigned>(expected));
    failed = true;
  }
}

template <typename Call>
Call Find(HMODULE dll, const char* name) {
  // GetProcAddress returns a generic function pointer. The step through void* lets it be cast to
  // the real signature without a warning about mismatched function types.
  auto call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  if (!call) {
    std::printf("LcdSvc.dll does not export %s\n", name);
    failed = true;
  }
  return call;
}

}  // namespace

int main() {
  // A 64-bit process cannot load a 32-bit DLL, so a wrong build stops here rather than at
  // LoadLibraryW.
  static_assert(sizeof(void*) == 4, "a 32-bit applet");
  HMODULE dll = LoadLibraryW(L"LcdSvc.dll");
  if (!dll) {
    std::printf("LoadLibraryW(LcdSvc.dll) failed: error %lu\n", GetLastError());
    return 1;
  }
  // decltype takes each signature from the header without using the function itself, so the lookup
  // needs no import library and its calling convention follows the declaration.
  const auto init = Find<decltype(&LcdSvcInit)>(dll, "LcdSvcInit");
  const auto deInit = Find<decltype(&LcdSvcDeInit)>(dll, "LcdSvcDeInit");
  const auto connect = Find<decltype(&LcdSvcConnectW)>(dll, "LcdSvcConnectW");
  const auto disconnect = Find<decltype(&LcdSvcDisconnect)>(dll, "LcdSvcDisconnect");
  const auto enumerate = Find<decltype(&LcdSvcEnumerate)>(dll, "LcdSvcEnumerate");
  const auto open = Find<decltype(&LcdSvcOpen)>(dll, "LcdSvcOpen");
  const auto close = Find<decltype(&LcdSvcClose)>(dll, "LcdSvcClose");
  const auto read = Find<decltype(&LcdSvcReadSoftButtons)>(dll, "LcdSvcReadSoftButtons");
  const auto update = Find<decltype(&LcdSvcUpdateBitmap)>(dll, "LcdSvcUpdateBitmap");
  const auto foreground = Find<decltype(&LcdSvcSetAsForeground)>(dll, "LcdSvcSetAsForeground");
  // This waits until every name has been looked up, so one run lists all the missing exports, and
  // no null pointer is called below.
  if (failed) return 1;

  Check("LcdSvcInit", init());
  LcdConnectContext connection{L"32-bit applet", 0, 0, nullptr, nullptr, -1};
  Check("LcdSvcConnectW", connect(&connection));
  LcdDeviceDescription device{};
  Check("LcdSvcEnumerate", enumerate(connection.connection, 0, &device));
  std::printf("  device %ux%u, %u bits a pixel, %u soft buttons\n",
              static_cast<unsigned>(device.width), static_cast<unsigned>(device.height),
              static_cast<unsigned>(device.bitsPerPixel),
              static_cast<unsigned>(device.softButtonCount));
  if (device.width != static_cast<uint32_t>(kLcdWidth) ||
      device.height != static_cast<uint32_t>(kLcdHeight)) {
    failed = true;
  }
  LcdOpenContext opened{connection.connection, 0, nullptr, nullptr, -1};
  Check("LcdSvcOpen", open(&opened));
  Check("LcdSvcSetAsForeground", foreground(opened.device, 1));
  // Static storage keeps the image of nearly 7 KB off the stack.
  static DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  // This lights the top eight rows: with a width of 160, the first 1,280 bytes.
  for (int x = 0; x < kLcdWidth * 8; ++x) image.pixels[x] = 255;
  Check("LcdSvcUpdateBitmap", update(opened.device, &image, 128));
  // Starting at 99 shows up a read that reports success but writes nothing, since only 0 passes
  // below.
  uint32_t buttons = 99;
  Check("LcdSvcReadSoftButtons", read(opened.device, &buttons));
  std::printf("  buttons %u\n", static_cast<unsigned>(buttons));
  if (buttons != 0) failed = true;
  // Teardown runs in the reverse order of setup: device, connection, library.
  Check("LcdSvcClose", close(opened.device));
  Check("LcdSvcDisconnect", disconnect(connection.connection));
  Check("LcdSvcDeInit", deInit());
  std::printf(failed ? "the 32-bit session failed\n" : "the 32-bit session passed\n");
  return failed ? 1 : 0;
}
