// The messages between the LcdSvc client and the LCD service, and their encoding on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lcdsvc/DeviceBitmap.h"
#include "lcdsvc/LcdSvc.h"

constexpr uint32_t kWireVersion = 1;
// Every message: length (bytes after this word), type, id; all 32-bit little-endian.
constexpr size_t kWireHeaderSize = 12;
constexpr size_t kWireMaxNameBytes = 1024;
// The largest body is an UpdateBitmap: device, priority, the whole DeviceBitmap.
constexpr size_t kWireMaxPayload = 8 + sizeof(DeviceBitmap);
constexpr uint32_t kWireReplyBit = 0x80;

enum class WireType : uint32_t {
  kConnect = 1,
  kEnumerate = 2,
  kOpen = 3,
  kClose = 4,
  kReadSoftButtons = 5,
  kUpdateBitmap = 6,
  kSetAsForeground = 7,
  kConnectReply = kConnect | kWireReplyBit,
  kEnumerateReply = kEnumerate | kWireReplyBit,
  kOpenReply = kOpen | kWireReplyBit,
  kCloseReply = kClose | kWireReplyBit,
  kReadSoftButtonsReply = kReadSoftButtons | kWireReplyBit,
  kUpdateBitmapReply = kUpdateBitmap | kWireReplyBit,
  kSetAsForegroundReply = kSetAsForeground | kWireReplyBit,
};

inline WireType ReplyTypeOf(WireType request) {
  return static_cast<WireType>(static_cast<uint32_t>(request) | kWireReplyBit);
}

// One message; the type says which fields it carries (docs/wire-protocol.md lists them).
struct WireMessage {
  WireType type = WireType::kConnect;
  uint32_t id = 0;
  // Connect
  uint32_t version = kWireVersion;
  int32_t persistent = 0;
  int32_t autostart = 0;
  std::string name;  // UTF-8
  // Enumerate, Open
  int32_t index = 0;
  // Close, ReadSoftButtons, UpdateBitmap, SetAsForeground; OpenReply
  int32_t device = -1;
  uint32_t priority = 0;
  uint32_t foreground = 0;
  DeviceBitmap bitmap{};
  // Replies
  uint32_t status = 0;
  int32_t connection = -1;
  uint32_t buttons = 0;
  LcdDeviceDescription description{};
};

enum class WireDirection { kRequests, kReplies };
enum class WireDecode { kMessage, kNeedMore, kMalformed };

// Appends the message's bytes to out.
void EncodeWireMessage(const WireMessage& message, std::vector<uint8_t>& out);

// Decodes the first message in data when it is whole: kMessage sets *used to its size. A length
// out of bounds, a type not of this direction or a body that does not fit its type is kMalformed,
// as early as the header shows it.
WireDecode DecodeWireMessage(const uint8_t* data, size_t size, WireDirection direction,
                             WireMessage& message, size_t* used);
