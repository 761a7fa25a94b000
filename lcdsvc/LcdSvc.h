// The LCD service client library: the calls an applet makes to reach the keyboard's LCD service.
#pragma once

#include <cstdint>

#include "lcdsvc/DeviceBitmap.h"

// Every call returns a Windows error number. Besides 0, two have their own meaning to callers:
// 259 from LcdSvcEnumerate (no device at present) and 1167 (the device is gone, the connection
// holds). Any other number means the connection is broken or the call was wrong.
constexpr uint32_t kLcdSuccess = 0;
constexpr uint32_t kLcdTooManyHandles = 4;         // every connection or device slot is in use
constexpr uint32_t kLcdInvalidHandle = 6;          // the handle is not open
constexpr uint32_t kLcdBadAddress = 10;            // LCDSVC_ADDRESS is malformed (LcdSvcInit)
constexpr uint32_t kLcdInvalidParameter = 87;      // null record, name too long, bad bitmap format
constexpr uint32_t kLcdBrokenConnection = 109;     // the service closed, reset or garbled the link
constexpr uint32_t kLcdNoMoreItems = 259;          // no device with that index at present
constexpr uint32_t kLcdNotInitialized = 1062;      // LcdSvcInit has not succeeded
constexpr uint32_t kLcdDeviceNotConnected = 1167;  // the device was unplugged
constexpr uint32_t kLcdConnectionRefused = 1225;   // nothing listens at the service's address
constexpr uint32_t kLcdRevisionMismatch = 1306;    // the service speaks another protocol version
constexpr uint32_t kLcdTimeout = 1460;             // the service did not answer in time

// How long a call waits for the service before it answers kLcdTimeout; the connection is then
// unusable (later calls on it answer kLcdBrokenConnection) and the caller reconnects.
constexpr int kLcdCallTimeoutMs = 1000;
constexpr uint16_t kLcdDefaultPort = 6061;

// The soft buttons under the LCD as LcdSvcReadSoftButtons reports them.
enum SoftButtonMask : uint32_t {
  kSoftButton0 = 1,
  kSoftButton1 = 2,
  kSoftButton2 = 4,
  kSoftButton3 = 8,
};

using LcdConfigureCallback = uint32_t (*)(int32_t connection, void* context);
using LcdSoftButtonCallback = uint32_t (*)(int32_t device, uint32_t buttons, void* context);

struct LcdConnectContext {
  const wchar_t* displayName;
  int32_t persistent;
  int32_t autostart;
  LcdConfigureCallback configureCallback;  // passed through; never called
  void* configureContext;
  int32_t connection;  // written on success
};

struct LcdDeviceDescription {
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  uint32_t softButtonCount;
};

struct LcdOpenContext {
  int32_t connection;
  int32_t index;
  LcdSoftButtonCallback softButtonCallback;  // never called: the buttons are polled
  void* softButtonContext;
  int32_t device;  // written on success
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(LcdConnectContext) == 24, "the 32-bit service expects 24 bytes");
static_assert(sizeof(LcdDeviceDescription) == 16, "the 32-bit service expects 16 bytes");
static_assert(sizeof(LcdOpenContext) == 20, "the 32-bit service expects 20 bytes");
#endif

// Every call may also answer kLcdNotInitialized before LcdSvcInit, kLcdInvalidParameter for a
// null pointer, and kLcdInvalidHandle for a handle that is not open. Those that talk to the
// service may answer kLcdTimeout once, then kLcdBrokenConnection on that connection, and
// kLcdBrokenConnection whenever the service closed or garbled the link.

// Plain C names, so that the DLL form exports them as they stand and any applet can look them
// up by name.
extern "C" {

// Starts the library; nested calls are counted and each needs its LcdSvcDeInit. Succeeds when
// sockets start (else their error number) and LCDSVC_ADDRESS, if set, is "127.x.y.z:port" (else
// kLcdBadAddress); the service need not be up.
uint32_t LcdSvcInit();
// Ends one LcdSvcInit; the last one closes every connection.
uint32_t LcdSvcDeInit();
// kLcdConnectionRefused when nothing listens, kLcdRevisionMismatch, kLcdTooManyHandles, or
// kLcdInvalidParameter for a name over 1,024 UTF-8 bytes. Sets context->connection on success.
uint32_t LcdSvcConnectW(LcdConnectContext* context);
// Releases the handle and every device opened on it, even when the connection is broken.
uint32_t LcdSvcDisconnect(int32_t connection);
// kLcdNoMoreItems when no device has that index at present (index 0 while unplugged).
uint32_t LcdSvcEnumerate(int32_t connection, int32_t index, LcdDeviceDescription* description);
// kLcdNoMoreItems for an index beyond the device, kLcdDeviceNotConnected while unplugged,
// kLcdTooManyHandles. Sets context->device on success.
uint32_t LcdSvcOpen(LcdOpenContext* context);
// Releases the handle, also when the device or the connection is gone.
uint32_t LcdSvcClose(int32_t device);
// kLcdDeviceNotConnected once the device was unplugged. On failure *buttons is left as it was.
uint32_t LcdSvcReadSoftButtons(int32_t device, uint32_t* buttons);
// kLcdDeviceNotConnected once the device was unplugged; kLcdInvalidParameter for a bitmap whose
// format word is not 1. Priority 0 means nothing to show.
uint32_t LcdSvcUpdateBitmap(int32_t device, const DeviceBitmap* bitmap, uint32_t priority);
// A non-zero flag asks to be shown among applets of equal priority; 0 withdraws the request.
uint32_t LcdSvcSetAsForeground(int32_t device, uint32_t foreground);

}  // extern "C"
