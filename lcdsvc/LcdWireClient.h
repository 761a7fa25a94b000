// The default service behind the LcdSvc calls: the wire protocol over loopback TCP.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "lcdsvc/LcdService.h"
#include "lcdsvc/ServiceAddress.h"
#include "lcdsvc/SocketApi.h"
#include "lcdsvc/WireMessage.h"
#include "lcdsvc/WireReader.h"

// One TCP connection per LcdSvcConnectW. Handles are the client's own, counted up from 1 and
// shared by connections and devices, so a stale or mixed-up handle answers kLcdInvalidHandle.
// Once connected, calls allocate nothing: each connection keeps its request and reply buffers.
class LcdWireClient : public LcdService {
 public:
  static constexpr int kMaxConnections = 16;
  static constexpr int kMaxDevices = 16;

  ~LcdWireClient() override;

  uint32_t Init() override;
  uint32_t DeInit() override;
  uint32_t Connect(LcdConnectContext& context) override;
  uint32_t Disconnect(int32_t connection) override;
  uint32_t Enumerate(int32_t connection, int32_t index, LcdDeviceDescription& description) override;
  uint32_t Open(LcdOpenContext& context) override;
  uint32_t Close(int32_t device) override;
  uint32_t ReadSoftButtons(int32_t device, uint32_t& buttons) override;
  uint32_t UpdateBitmap(int32_t device, const DeviceBitmap& bitmap, uint32_t priority) override;
  uint32_t SetAsForeground(int32_t device, uint32_t foreground) override;

 private:
  struct Connection {
    int32_t handle = -1;
    SocketHandle socket = kInvalidSocket;
    uint32_t nextId = 1;
    int receiveLimitMs = kLcdCallTimeoutMs;  // the socket's receive time-out as last set
    std::vector<uint8_t> requestBytes;       // room for the largest request
    WireReader replies{WireDirection::kReplies};
  };
  struct Device {
    int32_t handle = -1;
    Connection* connection = nullptr;
    int32_t remote = -1;
  };

  int32_t NewHandle();
  Connection* FindConnectionSlot(int32_t handle);
  Device* FindDeviceSlot(int32_t handle);
  Connection* FindConnection(int32_t handle);
  Device* FindDevice(int32_t handle);
  // One request and its reply on a device's connection; every failure of the link closes it.
  uint32_t DeviceCall(int32_t device, WireMessage& request, WireMessage& reply);
  uint32_t Call(Connection& connection, WireMessage& request, WireMessage& reply);
  void Release(Connection& connection);
  void CloseAll();

  std::mutex mutex_;
  int initCount_ = 0;
  ServiceAddress address_;
  int32_t lastHandle_ = 0;
  Connection connections_[kMaxConnections];
  Device devices_[kMaxDevices];
};
