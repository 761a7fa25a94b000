// The scripted service's bookkeeping of handles, queued statuses and recorded calls.
#include "lcdsvc/LcdScriptedService.h"

#include <algorithm>
#include <sstream>

#include "lcdsvc/Utf8.h"

// Uninstalls on destruction so that the client library is not left pointing at a dead object.
LcdScriptedService::~LcdScriptedService() { Remove(); }

void LcdScriptedService::Install() {
  LcdSvcSetService(this);
  installed_ = true;
}

void LcdScriptedService::Remove() {
  // Only an installed object clears the service; otherwise destroying one that was not installed
  // would unhook another that is. A second Remove does nothing.
  if (installed_) LcdSvcSetService(nullptr);
  installed_ = false;
}

// Each call type has its own queue, which Answer empties from the front. Queueing a status twice
// for kOpen affects the next two Opens that get as far as the queue; the third succeeds again. A
// times of 0 or less adds nothing.
void LcdScriptedService::QueueStatus(Call call, uint32_t status, int times) {
  for (int i = 0; i < times; ++i) queued_[call].push_back(status);
}

// Counts refused calls too, since Answer records a call whatever its status.
int LcdScriptedService::CountCalls(Call call) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [call](const Record& r) { return r.call == call; }));
}

// Walks from the newest record back. The result points into calls_ itself, not to a copy, and is
// null when no such call was recorded.
const LcdScriptedService::Record* LcdScriptedService::LastCall(Call call) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
    if (it->call == call) return &*it;
  }
  return nullptr;
}

// Gives one line per recorded call, oldest first, in the form Close(device=N) -> status. For
// Connect, the persistent and autostart values are recorded but not printed.
std::string LcdScriptedService::Transcript() const {
  std::ostringstream out;
  for (const Record& r : calls_) {
    out << CallName(r.call) << '(';
    switch (r.call) {
      case Call::kInit:
      case Call::kDeInit:
        break;
      case Call::kConnect:
        out << "name=\"" << WideToUtf8(r.displayName.c_str()) << "\", connection=" << r.connection;
        break;
      case Call::kDisconnect:
        out << "connection=" << r.connection;
        break;
      case Call::kEnumerate:
        out << "connection=" << r.connection << ", index=" << r.index;
        break;
      case Call::kOpen:
        out << "connection=" << r.connection << ", index=" << r.index << ", device=" << r.device;
        break;
      case Call::kClose:
      case Call::kReadSoftButtons:
        out << "device=" << r.device;
        break;
      case Call::kUpdateBitmap:
        out << "device=" << r.device << ", priority=" << r.priority;
        break;
      case Call::kSetAsForeground:
        out << "device=" << r.device << ", foreground=" << r.foreground;
        break;
    }
    out << ") -> " << r.status << '\n';
  }
  return out.str();
}

bool LcdScriptedService::IsConnectionOpen(int32_t connection) const {
  return std::find(connections_.begin(), connections_.end(), connection) != connections_.end();
}

int LcdScriptedService::OpenConnectionCount() const {
  return static_cast<int>(connections_.size());
}

const char* LcdScriptedService::CallName(Call call) {
  switch (call) {
    case Call::kInit:
      return "Init";
    case Call::kDeInit:
      return "DeInit";
    case Call::kConnect:
      return "Connect";
    case Call::kDisconnect:
      return "Disconnect";
    case Call::kEnumerate:
      return "Enumerate";
    case Call::kOpen:
      return "Open";
    case Call::kClose:
      return "Close";
    case Call::kReadSoftButtons:
      return "ReadSoftButtons";
    case Call::kUpdateBitmap:
      return "UpdateBitmap";
    case Call::kSetAsForeground:
      return "SetAsForeground";
  }
  // Reached only by a value outside the enumerators above. With no default case, a compiler that
  // checks enum switches can point out a newly added call.
  return "?";
}

// Decides the status in a fixed order: not initialised, closed handle, queued status, success. A
// call refused by the first two leaves its queue untouched, so the scripted status waits for the
// next valid call. Callers without a handle to check pass true for handleOpen.
uint32_t LcdScriptedService::Answer(Record record, bool handleOpen) {
  // Init is exempt from the count check because it is the call that raises the count from 0.
  const bool initializing = record.call == Call::kInit;
  if (!initializing && initCount_ == 0) {
    record.status = kLcdNotInitialized;
  } else if (!handleOpen) {
    record.status = kLcdInvalidHandle;
  } else if (auto it = queued_.find(record.call); it != queued_.end() && !it->second.empty()) {
    record.status = it->second.front();
    it->second.pop_front();
  } else {
    record.status = kLcdSuccess;
  }
  // Stored before the caller acts on the status, so handles or statuses settled later are patched
  // in through calls_.back().
  calls_.push_back(record);
  return record.status;
}

uint32_t LcdScriptedService::Init() {
  Record r;
  r.call = Call::kInit;
  const uint32_t status = Answer(r, true);
  // Uses are counted: a scripted failure takes none, so it needs no DeInit.
  if (status == kLcdSuccess) ++initCount_;
  return status;
}

uint32_t LcdScriptedService::DeInit() {
  Record r;
  r.call = Call::kDeInit;
  const uint32_t status = Answer(r, true);
  // The count drops only on success, and Answer refuses DeInit at 0, so it cannot go negative.
  // After two Inits the first DeInit leaves the handles open; the second forgets every connection
  // and device.
  if (status == kLcdSuccess && --initCount_ == 0) {
    connections_.clear();
    devices_.clear();
  }
  return status;
}

uint32_t LcdScriptedService::Connect(LcdConnectContext& context) {
  Record r;
  r.call = Call::kConnect;
  r.displayName = context.displayName;
  r.persistent = context.persistent;
  r.autostart = context.autostart;
  const uint32_t status = Answer(r, true);
  if (status == kLcdSuccess) {
    // Numbers go up and are not taken back on Disconnect, so an old connection number does not
    // come to mean a newer connection.
    context.connection = nextConnection_++;
    connections_.push_back(context.connection);
    // The record was stored before the number existed, so it is filled in here for the transcript.
    calls_.back().connection = context.connection;
  }
  return status;
}

uint32_t LcdScriptedService::Disconnect(int32_t connection) {
  Record r;
  r.call = Call::kDisconnect;
  r.connection = connection;
  const uint32_t status = Answer(r, IsConnectionOpen(connection));
  if (status == kLcdSuccess) {
    // Success implies IsConnectionOpen was true, so find cannot return end() here.
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    // Devices opened through this connection close with it, and a later Close on one answers
    // kLcdInvalidHandle. The loop takes the iterator erase returns, as the erased one is no longer
    // valid.
    for (auto it = devices_.begin(); it != devices_.end();) {
      it = it->second == connection ? devices_.erase(it) : std::next(it);
    }
  }
  return status;
}

uint32_t LcdScriptedService::Enumerate(int32_t connection, int32_t index,
                                       LcdDeviceDescription& description) {
  Record r;
  r.call = Call::kEnumerate;
  r.connection = connection;
  r.index = index;
  uint32_t status = Answer(r, IsConnectionOpen(connection));
  // One device, index 0, as on the keyboard.
  if (status == kLcdSuccess && index != 0) status = calls_.back().status = kLcdNoMoreItems;
  if (status == kLcdSuccess) description = kDescription;
  return status;
}

uint32_t LcdScriptedService::Open(LcdOpenContext& context) {
  Record r;
  r.call = Call::kOpen;
  r.connection = context.connection;
  r.index = context.index;
  uint32_t status = Answer(r, IsConnectionOpen(context.connection));
  // Follows Enumerate's rule: only index 0 can be opened, and the record is corrected as well.
  if (status == kLcdSuccess && context.index != 0) status = calls_.back().status = kLcdNoMoreItems;
  if (status == kLcdSuccess) {
    context.device = nextDevice_++;
    // Remembers the owning connection so that Disconnect can find the devices to close.
    devices_[context.device] = context.connection;
    calls_.back().device = context.device;
  }
  return status;
}

uint32_t LcdScriptedService::Close(int32_t device) {
  Record r;
  r.call = Call::kClose;
  r.device = device;
  const uint32_t status = Answer(r, IsDeviceOpen(device));
  // Removes only the device; its connection stays open for another Open.
  if (status == kLcdSuccess) devices_.erase(device);
  return status;
}

uint32_t LcdScriptedService::ReadSoftButtons(int32_t device, uint32_t& buttons) {
  Record r;
  r.call = Call::kReadSoftButtons;
  r.device = device;
  const uint32_t status = Answer(r, IsDeviceOpen(device));
  // On failure the caller's variable keeps its old value.
  if (status == kLcdSuccess) buttons = buttons_;
  return status;
}

uint32_t LcdScriptedService::UpdateBitmap(int32_t device, const DeviceBitmap& bitmap,
                                          uint32_t priority) {
  Record r;
  r.call = Call::kUpdateBitmap;
  r.device = device;
  r.priority = priority;
  // Kept before the status is decided, so lastBitmap_ holds the latest image sent even when the
  // update is refused.
  lastBitmap_ = bitmap;
  hasBitmap_ = true;
  return Answer(r, IsDeviceOpen(device));
}

// Only records the request: no state here changes with the foreground value, which is read back
// from the record.
uint32_t LcdScriptedService::SetAsForeground(int32_t device, uint32_t foreground) {
  Record r;
  r.call = Call::kSetAsForeground;
  r.device = device;
  r.foreground = foreground;
  return Answer(r, IsDeviceOpen(device));
}
