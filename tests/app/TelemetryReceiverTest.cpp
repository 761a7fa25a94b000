// The receiver on real UDP datagrams over loopback, port 6060.
#include "app/TelemetryReceiver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {

// A UDP socket of the test's own, sending to port 6060 or holding it.
class TestSocket {
 public:
  // StartSockets comes first because Windows refuses to create a socket before its socket library
  // has been started.
  TestSocket() {
    StartSockets();
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
  }
  ~TestSocket() {
    if (socket_ != kInvalidSocket) CloseSocket(socket_);
  }
  // Takes the port on all local IPv4 addresses and holds it until this object is destroyed; false
  // means that the bind failed.
  bool BindPort6060() {
    sockaddr_in address = Address("0.0.0.0");
    return bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  void Send(const std::string& bytes, const char* to = "127.0.0.1") {
    sockaddr_in address = Address(to);
    int sent = sendto(socket_, bytes.data(), static_cast<int>(bytes.size()), 0,
                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // An empty string passes too, with 0 bytes sent. ASSERT leaves just this function, so the
    // calling test goes on after a failed send.
    ASSERT_EQ(sent, static_cast<int>(bytes.size())) << "error " << LastSocketError();
  }

 private:
  static sockaddr_in Address(const char* ip) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port has to be in network byte order.
    address.sin_port = htons(TelemetryReceiver::kPort);
    inet_pton(AF_INET, ip, &address.sin_addr);
    return address;
  }
  SocketHandle socket_ = kInvalidSocket;
};

// ReceiveNext with a watchdog: a receive that blocks wrongly ends the test binary instead of
// hanging it.
bool ReceiveWithin(TelemetryReceiver& receiver,
                   std::chrono::seconds limit = std::chrono::seconds(10)) {
  std::promise<bool> done;
  std::future<bool> result = done.get_future();
  // The worker borrows the receiver and the promise by reference, which holds because the normal
  // path joins it before either can go away.
  std::thread worker([&receiver, &done] { done.set_value(receiver.ReceiveNext()); });
  if (result.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "ReceiveNext still blocked after %lld s\n",
                 static_cast<long long>(limit.count()));
    // _Exit does not promise to flush streams, so the message is pushed out first.
    std::fflush(stderr);
    // A blocked thread cannot be cancelled, and returning would destroy a joinable std::thread,
    // which calls std::terminate. Ending the process at once avoids both.
    std::_Exit(1);
  }
  worker.join();
  return result.get();
}

const std::string kStart = "src=export.lua;";

// A well-formed datagram of exactly `size` bytes: its last text is padded to fit.
std::string DatagramOfSize(std::size_t size) {
  // size must be at least the length of this fixed part: the subtraction below is unsigned and
  // would wrap to a huge count.
  std::string text = kStart +
                     "asl=850;agl=840;mbr=1;vvi=2;aoa=3;bal=4;pit=5;bnk=6;yaw=7;rpi=8;rbk=9;"
                     "mch=0.5;ias=100;tas=101;ras=102;glo=1;noz=0;tki=2500;tke=0;flw=1;rpl=80;"
                     "rpr=81;egl=600;egr=601;lnd=0;brk=0;epu=0;oil=4;chf=0;flr=0;loc=0;gds=0;"
                     "crs=0;rmi=0;dis=0;bea=0;hdg=1.5;ded=0;mod=NAV;sub=RTE;acs=";
  text.append(size - text.size(), 'A');
  return text;
}

TEST(TelemetryReceiver, RecordStartsZeroAndEmpty) {
  TelemetryReceiver receiver;
  const TelemetryRecord& record = receiver.GetRecord();
  EXPECT_EQ(record.asl, 0.0f);
  EXPECT_EQ(record.ded, 0.0f);
  EXPECT_STREQ(record.mod, "");
  EXPECT_STREQ(record.acs, "");
}

TEST(TelemetryReceiver, DecodesDatagramsToLoopbackAndOtherLocalAddress) {
  TelemetryReceiver receiver;
  EXPECT_FALSE(receiver.IsOpen());
  receiver.Open();
  EXPECT_TRUE(receiver.IsOpen());
  TestSocket sender;
  sender.Send(kStart + "asl=850;agl=840", "127.0.0.1");
  ASSERT_TRUE(ReceiveWithin(receiver));
  EXPECT_EQ(receiver.GetRecord().asl, 850.0f);
  EXPECT_EQ(receiver.GetRecord().agl, 840.0f);
  sender.Send(kStart + "asl=900", "127.0.0.2");
  ASSERT_TRUE(ReceiveWithin(receiver));
  EXPECT_EQ(receiver.GetRecord().asl, 900.0f);
  EXPECT_EQ(receiver.GetRecord().agl, 840.0f);
}

TEST(TelemetryReceiver, ZeroLengthDatagramIsReceivedAndChangesNothing) {
  TelemetryReceiver receiver;
  receiver.Open();
  TestSocket sender;
  sender.Send(kStart + "asl=850");
  ASSERT_TRUE(ReceiveWithin(receiver));
  sender.Send("");
  // Success here means that a datagram arrived, not that it held a field, so an empty one returns
  // true.
  EXPECT_TRUE(ReceiveWithin(receiver));
  EXPECT_EQ(receiver.GetRecord().asl, 850.0f);
  EXPECT_STREQ(receiver.GetRecord().mod, "");
}

TEST(TelemetryReceiver, LargestDatagramIsDecodedWhole) {
  TelemetryReceiver receiver;
  receiver.Open();
  TestSocket sender;
  // Exactly the limit; one byte more is the failing case of the next test.
  const std::string datagram = DatagramOfSize(TelemetryReceiver::kLargestDatagram);
  sender.Send(datagram);
  ASSERT_TRUE(ReceiveWithin(receiver));
  const TelemetryRecord& record = receiver.GetRecord();
  EXPECT_EQ(record.asl, 850.0f);
  EXPECT_EQ(record.hdg, 1.5f);
  EXPECT_STREQ(record.sub, "RTE");
  // Compares the whole padded text after "acs=" (4 characters), so a datagram cut by even one byte
  // would show.
  EXPECT_EQ(std::string(record.acs), datagram.substr(datagram.find("acs=") + 4));
}

TEST(TelemetryReceiver, LongerDatagramFailsAndLeavesRecord) {
  TelemetryReceiver receiver;
  receiver.Open();
  TestSocket sender;
  // The fields at its start are well formed, so asl staying 0 proves that nothing of an oversized
  // datagram is decoded.
  sender.Send(DatagramOfSize(TelemetryReceiver::kLargestDatagram + 1));
  EXPECT_FALSE(ReceiveWithin(receiver));
  EXPECT_EQ(receiver.GetRecord().asl, 0.0f);
  EXPECT_STREQ(receiver.GetRecord().acs, "");
  // The long datagram is gone; the next one is received as usual.
  sender.Send(kStart + "asl=12");
  ASSERT_TRUE(ReceiveWithin(receiver));
  EXPECT_EQ(receiver.GetRecord().asl, 12.0f);
}

TEST(TelemetryReceiver, PortTakenMakesEveryReceiveFailAtOnce) {
  // Declared before the receiver and alive to the end of the test, so the port stays taken
  // throughout.
  TestSocket holder;
  ASSERT_TRUE(holder.BindPort6060());
  TelemetryReceiver receiver;
  receiver.Open();
  EXPECT_FALSE(receiver.IsOpen());
  TestSocket sender;
  sender.Send(kStart + "asl=850");
  // The datagram goes to the holder; a receiver that waited for it would trip the watchdog.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ReceiveWithin(receiver));
  EXPECT_EQ(receiver.GetRecord().asl, 0.0f);
}

}  // namespace
