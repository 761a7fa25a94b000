// The LcdSvc calls: argument checks, then the installed service.
#include "lcdsvc/LcdSvc.h"

#include "lcdsvc/LcdService.h"
#include "lcdsvc/LcdWireClient.h"

namespace {

// Forwards the C-style calls to one service object at a time. Each call reaches its target through
// Service(), which picks the service set here or, when this is null, the wire client. Calls that
// take pointers check them first and pass references on, so a service never sees a null record.
LcdService* installed = nullptr;

LcdService& Service() {
  // Built on the first pass through here and kept until the program ends, so its connections and
  // init count outlast a swap to another service and back.
  static LcdWireClient wireClient;
  return installed ? *installed : wireClient;
}

}  // namespace

void LcdSvcSetService(LcdService* service) { installed = service; }

uint32_t LcdSvcInit() { return Service().Init(); }

uint32_t LcdSvcDeInit() { return Service().DeInit(); }

uint32_t LcdSvcConnectW(LcdConnectContext* context) {
  // The name is checked too, since the wire client converts it without a test of its own.
  if (!context || !context->displayName) return kLcdInvalidParameter;
  return Service().Connect(*context);
}

uint32_t LcdSvcDisconnect(int32_t connection) { return Service().Disconnect(connection); }

uint32_t LcdSvcEnumerate(int32_t connection, int32_t index, LcdDeviceDescription* description) {
  if (!description) return kLcdInvalidParameter;
  return Service().Enumerate(connection, index, *description);
}

uint32_t LcdSvcOpen(LcdOpenContext* context) {
  if (!context) return kLcdInvalidParameter;
  return Service().Open(*context);
}

uint32_t LcdSvcClose(int32_t device) { return Service().Close(device); }

uint32_t LcdSvcReadSoftButtons(int32_t device, uint32_t* buttons) {
  if (!buttons) return kLcdInvalidParameter;
  return Service().ReadSoftButtons(device, *buttons);
}

uint32_t LcdSvcUpdateBitmap(int32_t device, const DeviceBitmap* bitmap, uint32_t priority) {
  if (!bitmap) return kLcdInvalidParameter;
  return Service().UpdateBitmap(device, *bitmap, priority);
}

uint32_t LcdSvcSetAsForeground(int32_t device, uint32_t foreground) {
  return Service().SetAsForeground(device, foreground);
}
