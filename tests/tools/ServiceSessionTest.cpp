// An applet's connection on the service's side, fed bytes directly: turns, versions, garbage.
#include "tools/lcd-emulator/service/ServiceSession.h"

#include <gtest/gtest.h>

namespace {

// Puts the messages back to back in one buffer, as they would arrive from an applet that does not
// wait for answers.
std::vector<uint8_t> Encoded(const std::vector<WireMessage>& messages) {
  std::vector<uint8_t> bytes;
  for (const WireMessage& m : messages) EncodeWireMessage(m, bytes);
  return bytes;
}

// Leaves the version at its default, so a Connect made here is acceptable unless a test changes
// it.
WireMessage Request(WireType type, uint32_t id) {
  WireMessage m;
  m.type = type;
  m.id = id;
  m.name = "applet";
  return m;
}

std::vector<WireMessage> Replies(const std::vector<uint8_t>& bytes) {
  WireReader reader(WireDirection::kReplies);
  reader.Append(bytes.data(), bytes.size());
  std::vector<WireMessage> replies;
  WireMessage m;
  while (reader.Next(m) == WireDecode::kMessage) replies.push_back(m);
  // The loop also ends on a cut or malformed reply; bytes left over in the reader give that away.
  EXPECT_EQ(0u, reader.Pending());
  return replies;
}

TEST(ServiceSession, AnswersPipelinedRequestsInOrder) {
  EmulatorCore core;
  ServiceSession session(core, nullptr);
  WireMessage open = Request(WireType::kOpen, 3);
  WireMessage update = Request(WireType::kUpdateBitmap, 4);
  // Update is encoded before Open has been answered, so the device number has to be known ahead.
  // The reply to Open is checked for the same 1 below.
  update.device = 1;  // the core's first device
  update.priority = 128;
  update.bitmap.format = kDeviceBitmapFormat;
  const std::vector<uint8_t> in =
      Encoded({Request(WireType::kConnect, 1), Request(WireType::kEnumerate, 2), open, update});
  std::vector<uint8_t> out;
  ASSERT_TRUE(session.Receive(in.data(), in.size(), out));
  const std::vector<WireMessage> replies = Replies(out);
  ASSERT_EQ(4u, replies.size());
  EXPECT_EQ(WireType::kConnectReply, replies[0].type);
  EXPECT_EQ(1, replies[0].connection);
  EXPECT_EQ(160u, replies[1].description.width);
  EXPECT_EQ(2u, replies[1].id);
  EXPECT_EQ(1, replies[2].device);
  EXPECT_EQ(kLcdSuccess, replies[3].status);
  EXPECT_EQ(1, core.State().shown);
}

// A request that can be read but breaks the order or the version gets a reply with the reason
// before the end. Bytes that are no request at all get none, so the status 0 in those rows is not
// looked at.
TEST(ServiceSession, EndsConnectionsThatBreakTheRules) {
  WireMessage oldVersion = Request(WireType::kConnect, 1);
  oldVersion.version = 0;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t replies;
    uint32_t status;
  } cases[] = {
      {"a request before Connect", Encoded({Request(WireType::kEnumerate, 1)}), 1,
       kLcdInvalidParameter},
      {"a second Connect",
       Encoded({Request(WireType::kConnect, 1), Request(WireType::kConnect, 2)}), 2,
       kLcdInvalidParameter},
      {"another protocol version", Encoded({oldVersion}), 1, kLcdRevisionMismatch},
      {"garbage", std::vector<uint8_t>(40, 0xAB), 0, 0},
      {"a reply where a request belongs", Encoded({Request(WireType::kCloseReply, 1)}), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a core and a session of its own, because a session that has ended cannot serve
    // the next case.
    EmulatorCore core;
    ServiceSession session(core, nullptr);
    std::vector<uint8_t> out;
    EXPECT_FALSE(session.Receive(c.bytes.data(), c.bytes.size(), out));
    const std::vector<WireMessage> replies = Replies(out);
    // Asserted before the last reply is used, since back() on an empty vector is undefined.
    ASSERT_EQ(c.replies, replies.size());
    if (c.replies) EXPECT_EQ(c.status, replies.back().status);
  }
}

TEST(ServiceSession, ARefusedConnectEndsTheConnection) {
  EmulatorCore core;
  core.InjectFault(ServiceCall::kConnect, kLcdTooManyHandles, 1);
  ServiceSession session(core, nullptr);
  const std::vector<uint8_t> in = Encoded({Request(WireType::kConnect, 1)});
  std::vector<uint8_t> out;
  EXPECT_FALSE(session.Receive(in.data(), in.size(), out));
  // at() throws when there is no reply, so a missing answer fails the test instead of reading past
  // the vector.
  EXPECT_EQ(kLcdTooManyHandles, Replies(out).at(0).status);
  EXPECT_TRUE(core.State().applets.empty());
}

TEST(ServiceSession, TheAppletLeavesWithItsConnection) {
  EmulatorCore core;
  {
    // The inner scope ends the session while the core lives on, so what its destructor leaves
    // behind can be seen.
    ServiceSession session(core, nullptr);
    const std::vector<uint8_t> in = Encoded({Request(WireType::kConnect, 1)});
    std::vector<uint8_t> out;
    ASSERT_TRUE(session.Receive(in.data(), in.size(), out));
    EXPECT_EQ(1u, core.State().applets.size());
  }
  EXPECT_TRUE(core.State().applets.empty());
}

TEST(ServiceSession, ADroppedAppletsLaterRequestsEndTheConnection) {
  EmulatorCore core;
  int drops = 0;
  ServiceSession session(core, [&drops] { ++drops; });
  std::vector<uint8_t> in = Encoded({Request(WireType::kConnect, 1)});
  std::vector<uint8_t> out;
  ASSERT_TRUE(session.Receive(in.data(), in.size(), out));
  // 1 is the number the core gives its first connection. The callback has run by the time
  // DropApplet returns, so the count can be checked at once.
  ASSERT_TRUE(core.DropApplet(1));
  EXPECT_EQ(1, drops);
  in = Encoded({Request(WireType::kEnumerate, 2)});
  // Emptied so that the first reply read below is the one to Enumerate and not the earlier one to
  // Connect.
  out.clear();
  // The drop only told the callback; the session learns of it with the next request, which it
  // answers with the broken connection before it ends.
  EXPECT_FALSE(session.Receive(in.data(), in.size(), out));
  EXPECT_EQ(kLcdBrokenConnection, Replies(out).at(0).status);
}

}  // namespace
