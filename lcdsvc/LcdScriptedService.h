// An in-process LCD service for tests: records every call, answers what the test queued.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lcdsvc/LcdService.h"

// Install() routes the LcdSvc calls here until Remove() or destruction. A call answers, in this
// order: kLcdNotInitialized before a successful Init; kLcdInvalidHandle for a handle that is
// not open; the next status queued for that call; else success. Only success changes anything
// (hands out or releases handles, writes outputs); every call is recorded all the same.
class LcdScriptedService : public LcdService {
 public:
  enum class Call {
    kInit,
    kDeInit,
    kConnect,
    kDisconnect,
    kEnumerate,
    kOpen,
    kClose,
    kReadSoftButtons,
    kUpdateBitmap,
    kSetAsForeground,
  };
  // One call with its arguments; fields a call does not take keep their defaults.
  struct Record {
    Call call = Call::kInit;
    uint32_t status = kLcdSuccess;  // what it answered
    int32_t connection = -1;        // the one passed, or handed out by Connect
    int32_t device = -1;            // the one passed, or handed out by Open
    int32_t index = -1;             // Enumerate, Open
    uint32_t priority = 0;          // UpdateBitmap
    uint32_t foreground = 0;        // SetAsForeground
    std::wstring displayName;       // Connect
    int32_t persistent = 0;         // Connect
    int32_t autostart = 0;          // Connect
  };
  // Handles count up from these and are never reused.
  static constexpr int32_t kFirstConnection = 1;
  static constexpr int32_t kFirstDevice = 1001;
  static constexpr LcdDeviceDescription kDescription{kLcdWidth, kLcdHeight, 8, 4};

  LcdScriptedService() = default;
  ~LcdScriptedService() override;
  LcdScriptedService(const LcdScriptedService&) = delete;
  LcdScriptedService& operator=(const LcdScriptedService&) = delete;

  void Install();
  void Remove();

  // The next `times` calls of that kind that pass the handle checks answer status.
  void QueueStatus(Call call, uint32_t status, int times = 1);
  // What a successful ReadSoftButtons reports (SoftButtonMask bits).
  void SetButtons(uint32_t buttons) { buttons_ = buttons; }

  const std::vector<Record>& Calls() const { return calls_; }
  int CountCalls(Call call) const;
  // The last record of that kind, or null.
  const Record* LastCall(Call call) const;
  void ClearCalls() { calls_.clear(); }
  // One line per call, e.g. "UpdateBitmap(device=1001, priority=128) -> 1167".
  std::string Transcript() const;
  // The bitmap of the last UpdateBitmap, whatever it answered; null before the first.
  const DeviceBitmap* LastBitmap() const { return hasBitmap_ ? &lastBitmap_ : nullptr; }

  bool IsInitialized() const { return initCount_ > 0; }
  bool IsConnectionOpen(int32_t connection) const;
  bool IsDeviceOpen(int32_t device) const { return devices_.count(device) != 0; }
  int OpenConnectionCount() const;
  int OpenDeviceCount() const { return static_cast<int>(devices_.size()); }

  static const char* CallName(Call call);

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
  // Records the call and works out its status; handleOpen is the result of its handle check.
  uint32_t Answer(Record record, bool handleOpen);

  bool installed_ = false;
  int initCount_ = 0;
  uint32_t buttons_ = 0;
  int32_t nextConnection_ = kFirstConnection;
  int32_t nextDevice_ = kFirstDevice;
  std::vector<int32_t> connections_;
  std::map<int32_t, int32_t> devices_;  // device -> its connection
  std::map<Call, std::deque<uint32_t>> queued_;
  std::vector<Record> calls_;
  DeviceBitmap lastBitmap_{};
  bool hasBitmap_ = false;
};
