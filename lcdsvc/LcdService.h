// The table of service functions behind the LcdSvc calls, and how a test swaps in its own.
#pragma once

#include <cstdint>

#include "lcdsvc/LcdSvc.h"

// The LcdSvc calls forward to the installed service after checking that every pointer argument
// is set (a null one answers kLcdInvalidParameter without reaching the service).
class LcdService {
 public:
  virtual ~LcdService() = default;
  virtual uint32_t Init() = 0;
  virtual uint32_t DeInit() = 0;
  virtual uint32_t Connect(LcdConnectContext& context) = 0;
  virtual uint32_t Disconnect(int32_t connection) = 0;
  virtual uint32_t Enumerate(int32_t connection, int32_t index,
                             LcdDeviceDescription& description) = 0;
  virtual uint32_t Open(LcdOpenContext& context) = 0;
  virtual uint32_t Close(int32_t device) = 0;
  virtual uint32_t ReadSoftButtons(int32_t device, uint32_t& buttons) = 0;
  virtual uint32_t UpdateBitmap(int32_t device, const DeviceBitmap& bitmap, uint32_t priority) = 0;
  virtual uint32_t SetAsForeground(int32_t device, uint32_t foreground) = 0;
};

// Makes the calls go to service (null: back to the wire client). Neither service is told; what
// one holds stays with it.
void LcdSvcSetService(LcdService* service);
