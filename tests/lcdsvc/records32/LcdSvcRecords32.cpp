// The service's records as a 32-bit Windows build lays them out: sizes and every field's offset.
#include <cstddef>

#include "lcdsvc/LcdSvc.h"

// Each pointer takes 4 bytes only in such a build; with 8-byte pointers the offsets below would
// not hold.
static_assert(sizeof(void*) == 4, "compile this file for 32-bit Windows");
// Six fields of 4 bytes follow one another without padding, so the last starts at 20 and the
// record ends at 24.
static_assert(sizeof(LcdConnectContext) == 24, "");
static_assert(offsetof(LcdConnectContext, displayName) == 0, "");
static_assert(offsetof(LcdConnectContext, persistent) == 4, "");
static_assert(offsetof(LcdConnectContext, autostart) == 8, "");
static_assert(offsetof(LcdConnectContext, configureCallback) == 12, "");
static_assert(offsetof(LcdConnectContext, configureContext) == 16, "");
static_assert(offsetof(LcdConnectContext, connection) == 20, "");
static_assert(sizeof(LcdDeviceDescription) == 16, "");
static_assert(sizeof(LcdOpenContext) == 20, "");
static_assert(offsetof(LcdOpenContext, connection) == 0, "");
static_assert(offsetof(LcdOpenContext, index) == 4, "");
static_assert(offsetof(LcdOpenContext, softButtonCallback) == 8, "");
static_assert(offsetof(LcdOpenContext, softButtonContext) == 12, "");
static_assert(offsetof(LcdOpenContext, device) == 16, "");
// A 4-byte format word and 160 x 43 = 6,880 pixel bytes make 6,884.
static_assert(sizeof(DeviceBitmap) == 6884, "");
