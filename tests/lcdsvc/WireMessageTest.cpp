// The wire codec: every message round-trips; truncated, oversized and foreign bytes are refused.
#include "lcdsvc/WireMessage.h"
#include "lcdsvc/WireReader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

WireMessage Message(WireType type) {
  WireMessage m;
  m.type = type;
  // Four different bytes, so an id written in the wrong byte order cannot pass.
  m.id = 0x01020304;
  return m;
}

// Tests below pick messages by position: 5 is the bitmap update, 7, 8 and 10 are the replies to
// Connect, Enumerate and ReadSoftButtons. Add new messages at the end or adjust those indices.
std::vector<WireMessage> EveryMessage() {
  std::vector<WireMessage> all;
  WireMessage connect = Message(WireType::kConnect);
  // The last character takes two bytes, so a name length counted in characters would fail. The
  // negative autostart likewise checks that the sign survives.
  connect.name = "ZELQUA Mod by Tob_Wrenly \xC3\xA9";
  connect.persistent = 1;
  connect.autostart = -7;
  all.push_back(connect);
  for (WireType type : {WireType::kEnumerate, WireType::kOpen}) {
    WireMessage m = Message(type);
    m.index = 3;
    all.push_back(m);
  }
  for (WireType type : {WireType::kClose, WireType::kReadSoftButtons}) {
    WireMessage m = Message(type);
    m.device = 77;
    all.push_back(m);
  }
  WireMessage update = Message(WireType::kUpdateBitmap);
  update.device = 5;
  update.priority = 128;
  update.bitmap.format = kDeviceBitmapFormat;
  // The value wraps at 256, for example pixel 37 gives 259 - 256 = 3. Neighbouring pixels differ,
  // so a shifted bitmap is noticed.
  for (int i = 0; i < kLcdPixelCount; ++i) update.bitmap.pixels[i] = static_cast<uint8_t>(i * 7);
  all.push_back(update);
  WireMessage foreground = Message(WireType::kSetAsForeground);
  foreground.device = 9;
  foreground.foreground = 1;
  all.push_back(foreground);
  WireMessage connected = Message(WireType::kConnectReply);
  // A failing status and a handle together: the codec carries both and leaves their meaning to the
  // caller.
  connected.status = kLcdRevisionMismatch;
  connected.connection = 12;
  all.push_back(connected);
  WireMessage enumerated = Message(WireType::kEnumerateReply);
  enumerated.description = LcdDeviceDescription{160, 43, 8, 4};
  all.push_back(enumerated);
  WireMessage opened = Message(WireType::kOpenReply);
  opened.device = 44;
  all.push_back(opened);
  WireMessage read = Message(WireType::kReadSoftButtonsReply);
  read.buttons = kSoftButton1 | kSoftButton3;
  all.push_back(read);
  for (WireType type :
       {WireType::kCloseReply, WireType::kUpdateBitmapReply, WireType::kSetAsForegroundReply}) {
    WireMessage m = Message(type);
    m.status = kLcdDeviceNotConnected;
    all.push_back(m);
  }
  return all;
}

WireDirection DirectionOf(WireType type) {
  return static_cast<uint32_t>(type) & kWireReplyBit ? WireDirection::kReplies
                                                     : WireDirection::kRequests;
}

// Compares every field, also those the type does not carry: they must come out of decoding with
// their default values.
void ExpectSame(const WireMessage& a, const WireMessage& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.persistent, b.persistent);
  EXPECT_EQ(a.autostart, b.autostart);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.priority, b.priority);
  EXPECT_EQ(a.foreground, b.foreground);
  EXPECT_EQ(0, std::memcmp(&a.bitmap, &b.bitmap, sizeof a.bitmap));
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.connection, b.connection);
  EXPECT_EQ(a.buttons, b.buttons);
  EXPECT_EQ(0, std::memcmp(&a.description, &b.description, sizeof a.description));
}

std::vector<uint8_t> Encoded(const WireMessage& m) {
  std::vector<uint8_t> bytes;
  EncodeWireMessage(m, bytes);
  return bytes;
}

WireDecode Decode(const std::vector<uint8_t>& bytes, WireDirection direction) {
  WireMessage m;
  size_t used = 0;
  return DecodeWireMessage(bytes.data(), bytes.size(), direction, m, &used);
}

// Overwrites four bytes with the lowest first, so 12 becomes 0C 00 00 00. The vector must already
// reach at least to at + 4.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(WireMessage, EveryMessageRoundTrips) {
  for (const WireMessage& m : EveryMessage()) {
    SCOPED_TRACE(static_cast<uint32_t>(m.type));
    const std::vector<uint8_t> bytes = Encoded(m);
    WireMessage decoded;
    size_t used = 0;
    ASSERT_EQ(WireDecode::kMessage,
              DecodeWireMessage(bytes.data(), bytes.size(), DirectionOf(m.type), decoded, &used));
    // A decoder that reported too few or too many bytes used would put a reader out of step with
    // the next message.
    EXPECT_EQ(bytes.size(), used);
    ExpectSame(m, decoded);
  }
}

TEST(WireMessage, HeaderIsLengthTypeIdLittleEndian) {
  WireMessage m = Message(WireType::kClose);
  m.device = 0x11223344;
  // The length counts what follows it: 8 bytes of type and id plus the 4 of the device, 12 in all,
  // while the message takes 16.
  const std::vector<uint8_t> expected = {8 + 4, 0, 0, 0, 4,    0,    0,    0,
                                         4,     3, 2, 1, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(expected, Encoded(m));
  EXPECT_EQ(kWireHeaderSize + 8 + sizeof(DeviceBitmap), Encoded(EveryMessage()[5]).size());
}

TEST(WireMessage, EveryTruncationNeedsMore) {
  for (const WireMessage& m : EveryMessage()) {
    const std::vector<uint8_t> bytes = Encoded(m);
    for (size_t size = 0; size < bytes.size(); ++size) {
      // Each part is copied into a vector of exactly that size, so the decoder has no further
      // bytes to find behind the cut.
      const std::vector<uint8_t> part(bytes.begin(),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(size));
      ASSERT_EQ(WireDecode::kNeedMore, Decode(part, DirectionOf(m.type)))
          << "type " << static_cast<uint32_t>(m.type) << " size " << size;
    }
  }
}

TEST(WireMessage, MalformedMessagesAreRefused) {
  WireMessage connect = Message(WireType::kConnect);
  connect.name = "abc";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    WireDirection direction;
  };
  std::vector<Case> cases;
  // Takes its bytes by value, so each case damages a copy and the originals stay good. Offset 0 is
  // the length and 4 the type; in the Connect message 24 is the name's length and 28 its first
  // byte.
  auto changed = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    Put32(bytes, at, value);
    return bytes;
  };
  const std::vector<uint8_t> close = Encoded(Message(WireType::kClose));
  const std::vector<uint8_t> hello = Encoded(connect);
  // The type and id alone take 8 bytes, so 7 cannot be a length.
  cases.push_back({"length below the header", changed(close, 0, 7), WireDirection::kRequests});
  cases.push_back({"length above the largest body", changed(close, 0, 8 + kWireMaxPayload + 1),
                   WireDirection::kRequests});
  cases.push_back({"length of 4 GiB", changed(close, 0, 0xFFFFFFFF), WireDirection::kRequests});
  cases.push_back({"unknown type", changed(close, 4, 99), WireDirection::kRequests});
  cases.push_back({"type zero", changed(close, 4, 0), WireDirection::kRequests});
  cases.push_back({"a reply sent as a request", Encoded(Message(WireType::kCloseReply)),
                   WireDirection::kRequests});
  cases.push_back({"a request sent as a reply", close, WireDirection::kReplies});
  // The length promises 4 bytes more than the buffer holds, yet the answer is malformed and not
  // "need more": the length is judged against the type without waiting for the body.
  cases.push_back(
      {"body longer than its type", changed(close, 0, 8 + 8), WireDirection::kRequests});
  cases.push_back(
      {"body shorter than its type", changed(close, 0, 8 + 2), WireDirection::kRequests});
  // The name has 3 bytes. A length of 4 runs past the body, and 2 in the next case leaves a byte
  // over; both are refused.
  cases.push_back({"name length beyond the body", changed(hello, 24, 4), WireDirection::kRequests});
  cases.push_back(
      {"name length short of the body", changed(hello, 24, 2), WireDirection::kRequests});
  std::vector<uint8_t> badUtf8 = hello;
  // This byte opens a two-byte character, but the b after it is no continuation.
  badUtf8[28] = 0xC3;
  cases.push_back({"name not UTF-8", badUtf8, WireDirection::kRequests});
  std::vector<uint8_t> nul = hello;
  nul[29] = 0;
  cases.push_back({"NUL in the name", nul, WireDirection::kRequests});
  WireMessage longName = Message(WireType::kConnect);
  // One byte over the limit; LongestNameFits shows that the limit itself is accepted.
  longName.name.assign(kWireMaxNameBytes + 1, 'x');
  cases.push_back({"name too long", Encoded(longName), WireDirection::kRequests});
  for (const Case& c : cases) {
    EXPECT_EQ(WireDecode::kMalformed, Decode(c.bytes, c.direction)) << c.what;
  }
}

TEST(WireMessage, OversizedLengthIsRefusedFromItsFirstFourBytes) {
  // Lowest byte first this is 65535, above the limit. Refusing it here keeps a reader from waiting
  // for a body it would not accept.
  const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0x00, 0x00};
  EXPECT_EQ(WireDecode::kMalformed, Decode(bytes, WireDirection::kRequests));
}

TEST(WireMessage, LongestNameFits) {
  WireMessage m = Message(WireType::kConnect);
  m.name.assign(kWireMaxNameBytes, 'x');
  EXPECT_EQ(WireDecode::kMessage, Decode(Encoded(m), WireDirection::kRequests));
}

TEST(WireReader, CutsAByteStreamIntoMessages) {
  std::vector<uint8_t> stream;
  const std::vector<WireMessage> replies = {EveryMessage()[7], EveryMessage()[8],
                                            EveryMessage()[10]};
  for (const WireMessage& m : replies) EncodeWireMessage(m, stream);
  WireReader reader(WireDirection::kReplies);
  std::vector<WireMessage> seen;
  // One byte at a time is the hardest split: each message is incomplete until its last byte, and
  // the reader has to hold the part so far.
  for (uint8_t byte : stream) {
    reader.Append(&byte, 1);
    WireMessage m;
    while (reader.Next(m) == WireDecode::kMessage) seen.push_back(m);
  }
  ASSERT_EQ(replies.size(), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) ExpectSame(replies[i], seen[i]);
  // Nothing may be left over once the last message is out.
  EXPECT_EQ(0u, reader.Pending());
}

TEST(WireReader, StaysMalformedOnceMalformed) {
  WireReader reader(WireDirection::kRequests);
  // The length is 1, below the 8 bytes that type and id need.
  const uint8_t garbage[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  reader.Append(garbage, sizeof garbage);
  WireMessage m;
  EXPECT_EQ(WireDecode::kMalformed, reader.Next(m));
  // A good message does not help after a bad one: with the length unusable, there is no telling
  // where the next message begins.
  const std::vector<uint8_t> good = Encoded(Message(WireType::kClose));
  reader.Append(good.data(), good.size());
  EXPECT_EQ(WireDecode::kMalformed, reader.Next(m));
}

}  // namespace
