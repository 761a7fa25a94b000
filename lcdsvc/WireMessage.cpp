// Encoding and defensive decoding of the service's messages, shared by the client and the service.
#include "lcdsvc/WireMessage.h"

#include <cstring>

#include "lcdsvc/Utf8.h"

namespace {

// Version, persistent, autostart and the name's length, 4 bytes each; the name's bytes follow.
constexpr size_t kConnectFixedPayload = 16;

// Low byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void PutSigned(std::vector<uint8_t>& out, int32_t value) {
  Put32(out, static_cast<uint32_t>(value));
}

uint32_t Get32(const uint8_t* p) {
  // Each byte is widened before its shift; a plain uint8_t would be promoted to int, and a top
  // byte of 0x80 or more would shift into the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
int32_t GetSigned(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

bool IsRequest(uint32_t type) {
  return type >= static_cast<uint32_t>(WireType::kConnect) &&
         type <= static_cast<uint32_t>(WireType::kSetAsForeground);
}

// A reply is a request's number with the reply bit set. 0x83 is stripped to 3 and accepted among
// replies, while a plain 3 is refused there; among requests 0x83 is refused because it lies above
// kSetAsForeground.
bool IsOfDirection(uint32_t type, WireDirection direction) {
  if (direction == WireDirection::kRequests) return IsRequest(type);
  return (type & kWireReplyBit) && IsRequest(type & ~kWireReplyBit);
}

// The body size a type must have; for Connect the smallest (the name follows).
size_t PayloadSize(WireType type) {
  switch (type) {
    case WireType::kConnect:
      return kConnectFixedPayload;
    case WireType::kEnumerate:
    case WireType::kOpen:
    case WireType::kClose:
    case WireType::kReadSoftButtons:
    case WireType::kCloseReply:
    case WireType::kUpdateBitmapReply:
    case WireType::kSetAsForegroundReply:
      return 4;
    case WireType::kSetAsForeground:
    case WireType::kConnectReply:
    case WireType::kOpenReply:
    case WireType::kReadSoftButtonsReply:
      return 8;
    case WireType::kEnumerateReply:
      return 4 + sizeof(LcdDeviceDescription);
    case WireType::kUpdateBitmap:
      return kWireMaxPayload;
  }
  return 0;
}

// Connect is the one body of variable size, 16 to 1040 bytes. Its lower bound is tested first so
// that the subtraction cannot wrap.
bool PayloadFits(WireType type, size_t payload) {
  if (type == WireType::kConnect) {
    return payload >= kConnectFixedPayload && payload - kConnectFixedPayload <= kWireMaxNameBytes;
  }
  return payload == PayloadSize(type);
}

// Expects a payload that PayloadFits has accepted for m.type; the fixed offsets below are read
// without further bounds checks. Requests return from inside the first switch, and replies drop
// out of it to the part they share.
bool DecodePayload(const uint8_t* p, size_t payload, WireMessage& m) {
  switch (m.type) {
    case WireType::kConnect: {
      m.version = Get32(p);
      m.persistent = GetSigned(p + 4);
      m.autostart = GetSigned(p + 8);
      const uint32_t length = Get32(p + 12);
      // The stated length must account for exactly the rest of the body. As PayloadFits has
      // already limited that rest, this also holds the name to kWireMaxNameBytes.
      if (length != payload - kConnectFixedPayload) return false;
      const char* name = reinterpret_cast<const char*>(p + kConnectFixedPayload);
      if (!IsValidUtf8(name, length)) return false;
      m.name.assign(name, length);
      return true;
    }
    case WireType::kEnumerate:
    case WireType::kOpen:
      m.index = GetSigned(p);
      return true;
    case WireType::kClose:
    case WireType::kReadSoftButtons:
      m.device = GetSigned(p);
      return true;
    case WireType::kUpdateBitmap:
      m.device = GetSigned(p);
      m.priority = Get32(p + 4);
      m.bitmap.format = Get32(p + 8);
      // The pixels start at offset 12, after device, priority and format. Their count is fixed by
      // the type, so no length travels with them.
      std::memcpy(m.bitmap.pixels, p + 12, sizeof m.bitmap.pixels);
      return true;
    case WireType::kSetAsForeground:
      m.device = GetSigned(p);
      m.foreground = Get32(p + 4);
      return true;
    default:
      break;
  }
  // Only replies get here, and each of them begins with the status word.
  m.status = Get32(p);
  switch (m.type) {
    case WireType::kConnectReply:
      m.connection = GetSigned(p + 4);
      break;
    case WireType::kOpenReply:
      m.device = GetSigned(p + 4);
      break;
    case WireType::kReadSoftButtonsReply:
      m.buttons = Get32(p + 4);
      break;
    case WireType::kEnumerateReply:
      m.description.width = Get32(p + 4);
      m.description.height = Get32(p + 8);
      m.description.bitsPerPixel = Get32(p + 12);
      m.description.softButtonCount = Get32(p + 16);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

// The name is written as it stands: it must be valid UTF-8 without NUL and at most
// kWireMaxNameBytes long, or DecodeWireMessage answers kMalformed. The order of the fields in each
// case must match DecodePayload.
void EncodeWireMessage(const WireMessage& m, std::vector<uint8_t>& out) {
  // The buffer may already hold earlier messages, so the length word is found again through start.
  // It is written as 0 here and filled in once the body's size is known.
  const size_t start = out.size();
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(m.type));
  Put32(out, m.id);
  switch (m.type) {
    case WireType::kConnect:
      Put32(out, m.version);
      PutSigned(out, m.persistent);
      PutSigned(out, m.autostart);
      Put32(out, static_cast<uint32_t>(m.name.size()));
      out.insert(out.end(), m.name.begin(), m.name.end());
      break;
    case WireType::kEnumerate:
    case WireType::kOpen:
      PutSigned(out, m.index);
      break;
    case WireType::kClose:
    case WireType::kReadSoftButtons:
      PutSigned(out, m.device);
      break;
    case WireType::kUpdateBitmap: {
      PutSigned(out, m.device);
      Put32(out, m.priority);
      Put32(out, m.bitmap.format);
      out.insert(out.end(), m.bitmap.pixels, m.bitmap.pixels + sizeof m.bitmap.pixels);
      break;
    }
    case WireType::kSetAsForeground:
      PutSigned(out, m.device);
      Put32(out, m.foreground);
      break;
    case WireType::kConnectReply:
      Put32(out, m.status);
      PutSigned(out, m.connection);
      break;
    case WireType::kOpenReply:
      Put32(out, m.status);
      PutSigned(out, m.device);
      break;
    case WireType::kReadSoftButtonsReply:
      Put32(out, m.status);
      Put32(out, m.buttons);
      break;
    case WireType::kEnumerateReply:
      Put32(out, m.status);
      Put32(out, m.description.width);
      Put32(out, m.description.height);
      Put32(out, m.description.bitsPerPixel);
      Put32(out, m.description.softButtonCount);
      break;
    case WireType::kCloseReply:
    case WireType::kUpdateBitmapReply:
    case WireType::kSetAsForegroundReply:
      Put32(out, m.status);
      break;
  }
  // The length leaves out its own 4 bytes. A Close request takes 12 + 4 = 16 bytes in all and
  // carries the length 12.
  const uint32_t length = static_cast<uint32_t>(out.size() - start - 4);
  for (int i = 0; i < 4; ++i) out[start + i] = static_cast<uint8_t>(length >> (8 * i));
}

WireDecode DecodeWireMessage(const uint8_t* data, size_t size, WireDirection direction,
                             WireMessage& message, size_t* used) {
  if (size < 4) return WireDecode::kNeedMore;
  const uint32_t length = Get32(data);
  // The length covers at least the type and the id, 8 bytes. Testing that first keeps the unsigned
  // subtraction from wrapping, and the upper bound stops a peer from making the caller buffer
  // without limit.
  if (length < kWireHeaderSize - 4 || length - (kWireHeaderSize - 4) > kWireMaxPayload) {
    return WireDecode::kMalformed;
  }
  if (size < kWireHeaderSize) return WireDecode::kNeedMore;
  const uint32_t type = Get32(data + 4);
  // Type and body size are judged before the body has arrived, so a bad header is refused at once
  // instead of after waiting for bytes that may not come.
  if (!IsOfDirection(type, direction)) return WireDecode::kMalformed;
  const size_t payload = length - (kWireHeaderSize - 4);
  if (!PayloadFits(static_cast<WireType>(type), payload)) return WireDecode::kMalformed;
  // The header is known to be present, so this subtraction cannot wrap. Up to here message and
  // *used are untouched, and the caller can retry with more bytes.
  if (size - kWireHeaderSize < payload) return WireDecode::kNeedMore;
  // A reused message drops its old contents, so fields this type does not carry hold their
  // defaults. If the body then proves malformed, message may be partly filled and *used stays
  // unset.
  message = WireMessage{};
  message.type = static_cast<WireType>(type);
  message.id = Get32(data + 8);
  if (!DecodePayload(data + kWireHeaderSize, payload, message)) return WireDecode::kMalformed;
  *used = kWireHeaderSize + payload;
  return WireDecode::kMessage;
}
