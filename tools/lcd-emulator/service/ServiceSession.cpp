// Turning an applet's requests into core calls and their answers into replies.
#include "tools/lcd-emulator/service/ServiceSession.h"

// Cuts the incoming byte stream into wire messages, runs each request against the core and encodes
// one reply per request, in the order they came. An accepted Connect fills in applet_, which the
// later requests pass to the core; a negative applet_ means not connected yet. The destructor
// hands the applet back to the core, so the core has to outlive the session.
ServiceSession::ServiceSession(EmulatorCore& core, std::function<void()> drop)
    : core_(core), drop_(std::move(drop)) {}

ServiceSession::~ServiceSession() {
  if (applet_ >= 0) core_.Disconnect(applet_);
}

// One call may bring several requests or only part of one, so the loop runs until the reader has
// no whole message left; the remainder waits there for the next call.
bool ServiceSession::Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  reader_.Append(data, size);
  WireMessage request;
  for (;;) {
    const WireDecode result = reader_.Next(request);
    if (result == WireDecode::kNeedMore) return true;
    if (result == WireDecode::kMalformed) return false;
    // Counted before handling, so a request answered with an error still counts as completed.
    ++requests_;
    WireMessage reply;
    reply.type = ReplyTypeOf(request.type);
    reply.id = request.id;
    const bool goOn = Handle(request, reply);
    // Encoded before goOn is looked at, so the peer still gets the status that ends its
    // connection.
    EncodeWireMessage(reply, out);
    if (!goOn) return false;
  }
}

void ServiceSession::Refuse(Refusal why, const ConnectionLimits&, std::vector<uint8_t>& out) {
  WireMessage notice;
  notice.type = WireType::kConnectReply;
  notice.id = 0;
  notice.status = why == Refusal::kTooMany ? kLcdTooManyHandles : kLcdTimeout;
  EncodeWireMessage(notice, out);
}

// False when the connection ends after this reply.
bool ServiceSession::Handle(const WireMessage& request, WireMessage& reply) {
  const bool connected = applet_ >= 0;
  if ((request.type == WireType::kConnect) == connected) {
    // A request before Connect, or a second Connect: the peer does not speak the protocol.
    reply.status = kLcdInvalidParameter;
    return false;
  }
  switch (request.type) {
    case WireType::kConnect:
      if (request.version != kWireVersion) {
        reply.status = kLcdRevisionMismatch;
        return false;
      }
      reply.status = core_.Connect(request.name, drop_, applet_);
      if (reply.status != kLcdSuccess) return false;
      reply.connection = applet_;
      return true;
    case WireType::kEnumerate:
      reply.status = core_.Enumerate(applet_, request.index, reply.description);
      break;
    case WireType::kOpen:
      reply.status = core_.Open(applet_, request.index, reply.device);
      break;
    case WireType::kClose:
      reply.status = core_.Close(applet_, request.device);
      break;
    case WireType::kReadSoftButtons:
      reply.status = core_.ReadSoftButtons(applet_, request.device, reply.buttons);
      break;
    case WireType::kUpdateBitmap:
      reply.status = core_.UpdateBitmap(applet_, request.device, request.bitmap, request.priority);
      break;
    case WireType::kSetAsForeground:
      reply.status = core_.SetAsForeground(applet_, request.device, request.foreground);
      break;
    default:
      return false;  // replies never reach here: the reader refuses them
  }
  // Other failures are only reported in the reply, and the applet may go on asking.
  return reply.status != kLcdBrokenConnection;
}
