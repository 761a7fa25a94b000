// Speaking the wire protocol to the LCD service, each call bounded by kLcdCallTimeoutMs.
#include "lcdsvc/LcdWireClient.h"

#include <chrono>
#include <utility>

#include "lcdsvc/Utf8.h"
#include "lcdsvc/WireReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fixes the end of a call once, so that all its sends and receives draw on one time budget. The
// steady clock keeps it unaffected by changes to the system time.
class Deadline {
 public:
  Deadline() : end_(Clock::now() + std::chrono::milliseconds(kLcdCallTimeoutMs)) {}
  // Milliseconds left, 0 when the time is up.
  int Left() const {
    // The cast drops fractions: with 0.6 ms left this answers 0, which callers take as time up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

 private:
  Clock::time_point end_;
};

// Sets the socket's own receive time-out to what is left of the call, unless it is that already
// within kLimitSlackMs, so that an ordinary call changes nothing.
constexpr int kLimitSlackMs = 10;

// limitMs is the connection's copy of the time-out last set on its socket. With limitMs at 1000,
// 997 ms left changes nothing, while 600 left sets 600; the next call, starting near 1000, raises
// it again.
uint32_t LimitWait(SocketHandle s, int& limitMs, const Deadline& deadline) {
  const int left = deadline.Left();
  // This must come before the setting below: a socket time-out of 0 means no limit, and the
  // receive could block for good.
  if (left == 0) return kLcdTimeout;
  if (left < limitMs - kLimitSlackMs || left > limitMs + kLimitSlackMs) {
    SetReceiveTimeout(s, left);
    limitMs = left;
  }
  return kLcdSuccess;
}

// A result of 0 from a receive means the peer closed the stream and sets no error, so the last
// socket error is looked at only for negative results.
uint32_t FailureOf(int result) {
  return result < 0 && IsTimeoutError(LastSocketError()) ? kLcdTimeout : kLcdBrokenConnection;
}

// Each call waits for its reply, so no more than one request is ever unread and a send hardly
// ever waits; the socket's send time-out bounds it when it does.
uint32_t SendAll(SocketHandle s, const std::vector<uint8_t>& bytes, const Deadline& deadline) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (deadline.Left() == 0) return kLcdTimeout;
    // A send may take only part of the bytes; the loop goes on from the first unsent one.
    const int n = SendBytes(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (n <= 0) return FailureOf(n);
    sent += static_cast<size_t>(n);
  }
  return kLcdSuccess;
}

// Replies are a few dozen bytes; a receive takes at most this many.
constexpr size_t kReceiveChunk = 512;

// Asks the reader for a complete message before each receive, and gives it whatever arrives, so a
// reply split over several receives is put together here. Ends with the reply, a broken link or
// the deadline.
uint32_t ReceiveReply(SocketHandle s, int& limitMs, WireReader& reader, WireMessage& reply,
                      const Deadline& deadline) {
  uint8_t chunk[kReceiveChunk];
  for (;;) {
    switch (reader.Next(reply)) {
      // The service sends only replies: anything after this one is a fault of the peer.
      case WireDecode::kMessage:
        return reader.Pending() == 0 ? kLcdSuccess : kLcdBrokenConnection;
      case WireDecode::kMalformed:
        return kLcdBrokenConnection;
      case WireDecode::kNeedMore:
        break;
    }
    // Set anew before each receive; otherwise a reply trickling in piece by piece would get the
    // full time-out for every piece.
    if (uint32_t status = LimitWait(s, limitMs, deadline)) return status;
    const int n = ReceiveBytes(s, chunk, sizeof chunk);
    if (n <= 0) return FailureOf(n);
    reader.Append(chunk, static_cast<size_t>(n));
  }
}

// Connects without blocking, so that the deadline holds; the connected socket blocks from then
// on, since waiting in poll answers late under Wine (several milliseconds after the bytes came)
// while a blocking receive returns as soon as they are there.
uint32_t ConnectSocket(SocketHandle s, const ServiceAddress& address, const Deadline& deadline) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The address is held in host byte order, while the socket calls expect network order.
  to.sin_port = htons(address.port);
  to.sin_addr.s_addr = htonl(address.ipv4);
  if (SetNonBlocking(s) != 0) return kLcdConnectionRefused;
  DisableSendDelay(s);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    // A non-blocking connect normally reports that it is under way; only other errors are final at
    // this point.
    if (LastSocketError() != kConnectInProgress) return kLcdConnectionRefused;
    const int error = WaitForConnect(s, deadline.Left());
    if (error == kTimedOut) return kLcdTimeout;
    if (error != 0) return kLcdConnectionRefused;
  }
  if (SetBlocking(s) != 0) return kLcdConnectionRefused;
  // Must match the initial receiveLimitMs of a Connection, because LimitWait trusts that field and
  // skips the socket option when the two look alike.
  SetReceiveTimeout(s, kLcdCallTimeoutMs);
  SetSendTimeout(s, kLcdCallTimeoutMs);
  return kLcdSuccess;
}

}  // namespace

LcdWireClient::~LcdWireClient() { CloseAll(); }

uint32_t LcdWireClient::Init() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first Init reads the address and starts sockets. A failure leaves the count at 0, so
  // a later Init tries again; a changed LCDSVC_ADDRESS is noticed only once the count has gone
  // back to 0.
  if (initCount_ == 0) {
    if (!ServiceAddressFromEnvironment(address_)) return kLcdBadAddress;
    if (int error = StartSockets()) return static_cast<uint32_t>(error);
  }
  ++initCount_;
  return kLcdSuccess;
}

uint32_t LcdWireClient::DeInit() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initCount_ == 0) return kLcdNotInitialized;
  if (--initCount_ == 0) {
    // Connections are closed while the socket library is still running; after StopSockets their
    // handles could no longer be closed properly.
    CloseAll();
    StopSockets();
  }
  return kLcdSuccess;
}

uint32_t LcdWireClient::Connect(LcdConnectContext& context) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initCount_ == 0) return kLcdNotInitialized;
  WireMessage request;
  request.type = WireType::kConnect;
  request.name = WideToUtf8(context.displayName);
  request.persistent = context.persistent;
  request.autostart = context.autostart;
  if (request.name.size() > kWireMaxNameBytes) return kLcdInvalidParameter;
  // The slot is found before any network work, and stays free until it is filled below because the
  // mutex is held throughout.
  Connection* slot = FindConnectionSlot(-1);
  if (!slot) return kLcdTooManyHandles;

  const Deadline deadline;
  const SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kInvalidSocket) return kLcdConnectionRefused;
  Connection connection;
  connection.socket = s;
  // Reserving the largest sizes here is what lets later calls on this connection reuse the buffers
  // without allocating.
  connection.requestBytes.reserve(kWireHeaderSize + kWireMaxPayload);
  connection.replies.Reserve(kReceiveChunk + kWireHeaderSize + kWireMaxPayload);
  uint32_t status = ConnectSocket(s, address_, deadline);
  WireMessage reply;
  if (status == kLcdSuccess) status = Call(connection, request, reply);
  // Call reports on the link, reply.status is the service's own answer; a refusal in either ends
  // the attempt and closes the socket.
  if (status == kLcdSuccess) status = reply.status;
  if (status != kLcdSuccess) {
    Release(connection);
    return status;
  }
  // Taken only after the service has agreed, so a failed attempt uses up no handle and leaves the
  // slot untouched.
  connection.handle = NewHandle();
  *slot = std::move(connection);
  context.connection = connection.handle;
  return kLcdSuccess;
}

uint32_t LcdWireClient::Disconnect(int32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initCount_ == 0) return kLcdNotInitialized;
  Connection* connection = FindConnection(handle);
  if (!connection) return kLcdInvalidHandle;
  // Closing the stream is the disconnect; the service needs no message for it.
  for (Device& device : devices_) {
    // Devices point at the connection's slot, not its handle. Left in place, they would belong to
    // whichever connection takes this slot next.
    if (device.connection == connection) device = Device{};
  }
  // Has to precede the reset, which would overwrite the only copy of the socket without closing
  // it.
  Release(*connection);
  *connection = Connection{};
  return kLcdSuccess;
}

uint32_t LcdWireClient::Enumerate(int32_t handle, int32_t index,
                                  LcdDeviceDescription& description) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initCount_ == 0) return kLcdNotInitialized;
  Connection* connection = FindConnection(handle);
  if (!connection) return kLcdInvalidHandle;
  WireMessage request;
  request.type = WireType::kEnumerate;
  request.index = index;
  WireMessage reply;
  uint32_t status = Call(*connection, request, reply);
  if (status == kLcdSuccess) status = reply.status;
  if (status == kLcdSuccess) description = reply.description;
  return status;
}

uint32_t LcdWireClient::Open(LcdOpenContext& context) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initCount_ == 0) return kLcdNotInitialized;
  Connection* connection = FindConnection(context.connection);
  if (!connection) return kLcdInvalidHandle;
  // Checked before asking the service, so that it never opens a device for which there is no slot
  // here.
  Device* slot = FindDeviceSlot(-1);
  if (!slot) return kLcdTooManyHandles;
  WireMessage request;
  request.type = WireType::kOpen;
  request.index = context.index;
  WireMessage reply;
  uint32_t status = Call(*connection, request, reply);
  if (status == kLcdSuccess) status = reply.status;
  if (status != kLcdSuccess) return status;
  slot->handle = NewHandle();
  slot->connection = connection;
  // The service's own number for the device stays internal; DeviceCall puts it into requests,
  // while the caller only sees the local handle.
  slot->remote = reply.device;
  context.device = slot->handle;
  return kLcdSuccess;
}

uint32_t LcdWireClient::Close(int32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initCount_ == 0) return kLcdNotInitialized;
  Device* device = FindDevice(handle);
  if (!device) return kLcdInvalidHandle;
  WireMessage request;
  request.type = WireType::kClose;
  WireMessage reply;
  // Whatever this answers, the slot is cleared below, so the handle is gone even if the returned
  // status is a failure.
  uint32_t status = DeviceCall(handle, request, reply);
  if (status == kLcdSuccess) status = reply.status;
  *device = Device{};
  return status;
}

uint32_t LcdWireClient::ReadSoftButtons(int32_t handle, uint32_t& buttons) {
  std::lock_guard<std::mutex> lock(mutex_);
  WireMessage request;
  request.type = WireType::kReadSoftButtons;
  WireMessage reply;
  // DeviceCall also checks for Init and for an open handle, which is why neither check appears
  // here.
  uint32_t status = DeviceCall(handle, request, reply);
  if (status == kLcdSuccess) status = reply.status;
  if (status == kLcdSuccess) buttons = reply.buttons;
  return status;
}

uint32_t LcdWireClient::UpdateBitmap(int32_t handle, const DeviceBitmap& bitmap,
                                     uint32_t priority) {
  std::lock_guard<std::mutex> lock(mutex_);
  WireMessage request;
  request.type = WireType::kUpdateBitmap;
  request.bitmap = bitmap;
  request.priority = priority;
  WireMessage reply;
  uint32_t status = DeviceCall(handle, request, reply);
  // reply.status means something only if a reply arrived, so a failure of the link takes
  // precedence.
  return status == kLcdSuccess ? reply.status : status;
}

uint32_t LcdWireClient::SetAsForeground(int32_t handle, uint32_t foreground) {
  std::lock_guard<std::mutex> lock(mutex_);
  WireMessage request;
  request.type = WireType::kSetAsForeground;
  request.foreground = foreground;
  WireMessage reply;
  uint32_t status = DeviceCall(handle, request, reply);
  return status == kLcdSuccess ? reply.status : status;
}

int32_t LcdWireClient::NewHandle() {
  // Wraps from 2147483647 to 1, which avoids signed overflow and keeps handles clear of -1, the
  // mark of a free slot.
  lastHandle_ = lastHandle_ == INT32_MAX ? 1 : lastHandle_ + 1;
  return lastHandle_;
}

// Handle -1 finds a free slot.
LcdWireClient::Connection* LcdWireClient::FindConnectionSlot(int32_t handle) {
  for (Connection& connection : connections_) {
    if (connection.handle == handle) return &connection;
  }
  return nullptr;
}

// Like FindConnectionSlot, answers the first free slot for -1, or null when all are taken.
LcdWireClient::Device* LcdWireClient::FindDeviceSlot(int32_t handle) {
  for (Device& device : devices_) {
    if (device.handle == handle) return &device;
  }
  return nullptr;
}

// A caller's handle goes through here: -1 is turned away first, since the slot search would match
// it to a free slot.
LcdWireClient::Connection* LcdWireClient::FindConnection(int32_t handle) {
  return handle == -1 ? nullptr : FindConnectionSlot(handle);
}

LcdWireClient::Device* LcdWireClient::FindDevice(int32_t handle) {
  return handle == -1 ? nullptr : FindDeviceSlot(handle);
}

// Expects the caller to hold the mutex, as does Call; neither locks it, because it is not
// recursive.
uint32_t LcdWireClient::DeviceCall(int32_t handle, WireMessage& request, WireMessage& reply) {
  if (initCount_ == 0) return kLcdNotInitialized;
  Device* device = FindDevice(handle);
  if (!device) return kLcdInvalidHandle;
  request.device = device->remote;
  return Call(*device->connection, request, reply);
}

uint32_t LcdWireClient::Call(Connection& connection, WireMessage& request, WireMessage& reply) {
  // After a failure the slot and its handle remain but the socket is gone, so later calls end here
  // until the caller disconnects.
  if (connection.socket == kInvalidSocket) return kLcdBrokenConnection;
  const Deadline deadline;
  // Ids are unsigned and simply wrap to 0; they only need to tell a reply from its neighbours.
  request.id = connection.nextId++;
  connection.requestBytes.clear();
  EncodeWireMessage(request, connection.requestBytes);
  uint32_t status = SendAll(connection.socket, connection.requestBytes, deadline);
  if (status == kLcdSuccess) {
    status = ReceiveReply(connection.socket, connection.receiveLimitMs, connection.replies, reply,
                          deadline);
  }
  // A well-formed reply of the wrong type or with another id shows that the two sides are out of
  // step, and counts as a broken link.
  if (status == kLcdSuccess &&
      (reply.type != ReplyTypeOf(request.type) || reply.id != request.id)) {
    status = kLcdBrokenConnection;
  }
  // A late reply would be taken for the next call's, so a link that failed once is given up.
  if (status != kLcdSuccess) Release(connection);
  return status;
}

// Closes only the socket and marks it invalid, so a second Release does nothing. The handle, and
// devices opened on it, stay until Disconnect or CloseAll.
void LcdWireClient::Release(Connection& connection) {
  if (connection.socket != kInvalidSocket) CloseSocket(connection.socket);
  connection.socket = kInvalidSocket;
}

// Takes no lock, since DeInit already holds it. lastHandle_ is left alone, so handles from before
// a DeInit do not match the first ones given out after the next Init.
void LcdWireClient::CloseAll() {
  for (Connection& connection : connections_) {
    Release(connection);
    connection = Connection{};
  }
  for (Device& device : devices_) device = Device{};
}
