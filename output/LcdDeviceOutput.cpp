#include "output/LcdDeviceOutput.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kDefaultPriority = 128;
// One bit for each soft button that is reported; other bits in the state cause no event.
constexpr DWORD kSoftButtonMasks[] = {1, 2, 4, 8};

// Every device output in the process shares the client library.
volatile LONG g_libraryUses = 0;

}  // namespace

LcdDeviceOutput::LcdDeviceOutput()
    : activeScreen_(nullptr),
      connection_(-1),
      device_(-1),
      priority_(kDefaultPriority),
      locked_(FALSE),
      previousButtons_(0),
      foreground_(0),
      buttonScreen_(nullptr),
      connectContext_{},
      usesHeld_(0),
      initializingCanvas_(FALSE) {}

LcdDeviceOutput::~LcdDeviceOutput() = default;

int LcdDeviceOutput::Initialize() { return Initialize(nullptr); }

int LcdDeviceOutput::Initialize(const LcdConnectContext* context) {
  // A canvas failure runs Shutdown through the screen; it must not release a use not taken here.
  initializingCanvas_ = TRUE;
  LcdScreen::Initialize();
  initializingCanvas_ = FALSE;
  for (LcdScreen* screen : screens_) screen->Initialize();

  // The first use in the process starts the library, and a failed start gives its count back.
  // usesHeld_ counts the uses this object took, so each successful Initialize needs its own
  // Shutdown.
  if (InterlockedIncrement(&g_libraryUses) == 1 && LcdSvcInit() != 0) {
    InterlockedDecrement(&g_libraryUses);
    return E_FAIL;
  }
  ++usesHeld_;

  connectContext_.displayName = L"My App";
  connectContext_.persistent = 0;
  connectContext_.autostart = 0;
  connectContext_.connection = -1;
  // This copies the displayName pointer, not the text. OpenDevice passes it again on each
  // reconnect, so the caller's string must live as long as this output may connect.
  if (context) std::memcpy(&connectContext_, context, sizeof connectContext_);
  return S_OK;
}

// The device and connection are closed before the library use is given up, since the last use ends
// the library. Calls beyond the uses held stop at the check and leave the shared count alone.
void LcdDeviceOutput::Shutdown() {
  CloseAndDisconnect();
  if (initializingCanvas_ || usesHeld_ == 0) return;
  --usesHeld_;
  if (InterlockedDecrement(&g_libraryUses) == 0) LcdSvcDeInit();
}

void LcdDeviceOutput::Update(DWORD tick) {
  if (activeScreen_) activeScreen_->Update(tick);
  if (activeScreen_ && activeScreen_->HasExpired()) {
    activeScreen_ = nullptr;
    OnActiveScreenExpired(activeScreen_);
    if (LcdScreen* next = FirstLiveScreen()) SetActiveScreen(next);
    if (!activeScreen_) SendBlankImage();
  }
  if (!IsOpened()) OpenDevice();
}

int LcdDeviceOutput::Draw() {
  // Stays 0 without an active screen, so nothing is sent then, even if the device is open.
  DWORD priority = 0;
  if (activeScreen_) {
    activeScreen_->Draw();
    priority = priority_;
  }
  const DeviceBitmap* image = GetCurrentDeviceBitmap();
  if (image && IsOpened() && priority != 0) {
    // An error here closes the device; PollSoftButtons checks for that itself.
    HandleLcdError(LcdSvcUpdateBitmap(device_, image, priority));
    PollSoftButtons();
  } else {
    // Nothing sent, so nothing read: a button held now would never be seen going up.
    ReleaseHeldButtons();
  }
  return S_OK;
}

const DeviceBitmap* LcdDeviceOutput::GetCurrentDeviceBitmap() {
  return activeScreen_ ? activeScreen_->GetDeviceBitmap() : GetDeviceBitmap();
}

void LcdDeviceOutput::SendBlankImage() {
  if (IsOpened()) LcdSvcUpdateBitmap(device_, GetDeviceBitmap(), 0);
}

void LcdDeviceOutput::PollSoftButtons() {
  if (!IsOpened()) return;
  uint32_t state = 0;
  const uint32_t status = LcdSvcReadSoftButtons(device_, &state);
  if (status != 0) HandleLcdError(status);
  if (state == previousButtons_) return;
  for (DWORD mask : kSoftButtonMasks) DispatchSoftButton(state, mask);
  previousButtons_ = state;
  buttonScreen_ = state ? activeScreen_ : nullptr;
}

void LcdDeviceOutput::DispatchSoftButton(DWORD state, DWORD mask) {
  const bool was = (previousButtons_ & mask) != 0;
  const bool is = (state & mask) != 0;
  if (was && !is) OnSoftButtonUp(mask);
  if (!was && is) OnSoftButtonDown(mask);
}

void LcdDeviceOutput::OnSoftButtonDown(DWORD mask) {
  if (activeScreen_) activeScreen_->OnSoftButtonDown(mask);
}

void LcdDeviceOutput::OnSoftButtonUp(DWORD mask) {
  if (activeScreen_) activeScreen_->OnSoftButtonUp(mask);
}

// Goes as far as it can and leaves the rest to the next Update: connect if needed, look for the
// device at index 0, open it. A failed open keeps the connection.
void LcdDeviceOutput::OpenDevice() {
  if (connection_ == -1) {
    if (LcdSvcConnectW(&connectContext_) != 0) return;
    connection_ = connectContext_.connection;
    device_ = -1;
  }
  CloseDevice(device_);
  LcdDeviceDescription description{};
  const uint32_t status = LcdSvcEnumerate(connection_, 0, &description);
  if (status != 0) {
    // No device at that index is an ordinary state, so the connection is kept for the next try.
    // Another error drops it, and the next try connects afresh.
    if (status != kLcdNoMoreItems) CloseAndDisconnect();
    return;
  }
  LcdOpenContext open{};
  open.connection = connection_;
  open.index = 0;
  if (LcdSvcOpen(&open) != 0) return;
  device_ = open.device;
  // Starting from 0, a button already held when the device opens is reported as going down at the
  // first poll.
  previousButtons_ = 0;
  // The setting belongs to the device handle just opened, so the remembered value is sent again.
  SetAsForeground(foreground_);
}

void LcdDeviceOutput::HandleLcdError(uint32_t status) {
  if (status == 0) return;
  CloseDevice(device_);
  // When only the device is gone, the connection stays and the next Update just looks for a device
  // again.
  if (status != kLcdDeviceNotConnected) Disconnect(connection_);
}

void LcdDeviceOutput::CloseDevice(int32_t) {
  if (!IsOpened()) return;
  LcdSvcClose(device_);
  // Marked closed before the buttons are released, so a screen's handler that calls back in finds
  // the device closed.
  device_ = -1;
  ReleaseHeldButtons();
}

LcdScreen* LcdDeviceOutput::FirstLiveScreen() const {
  for (LcdScreen* screen : screens_)
    if (!screen->HasExpired()) return screen;
  return nullptr;
}

void LcdDeviceOutput::ReleaseHeldButtons() {
  LcdScreen* const receiver = buttonScreen_;
  const DWORD held = previousButtons_;
  previousButtons_ = 0;
  buttonScreen_ = nullptr;
  if (!receiver) return;
  for (DWORD mask : kSoftButtonMasks)
    if (held & mask) receiver->OnSoftButtonUp(mask);
}

void LcdDeviceOutput::HandOverHeldButtons(LcdScreen* screen) {
  // The same press, never a new one: a press followed by a page switch or a rebuild of the
  // pages would otherwise trigger again on every pass.
  if (screen && previousButtons_ != 0) buttonScreen_ = screen;
}

void LcdDeviceOutput::Disconnect(int32_t) {
  if (connection_ == -1) return;
  LcdSvcDisconnect(connection_);
  connection_ = -1;
}

void LcdDeviceOutput::CloseAndDisconnect() {
  CloseDevice(device_);
  Disconnect(connection_);
}

void LcdDeviceOutput::OnActiveScreenExpired(LcdScreen*) { UnlockScreen(); }

void LcdDeviceOutput::SetActiveScreen(LcdScreen* screen) {
  if (locked_) return;
  activeScreen_ = screen;
  HandOverHeldButtons(screen);
}

void LcdDeviceOutput::LockScreen(LcdScreen* screen) {
  if (locked_) return;
  activeScreen_ = screen;
  locked_ = TRUE;
  HandOverHeldButtons(screen);
}

// Unlocking also leaves no active screen. Update picks a new one only when an active screen
// expires, so the caller has to set the next.
void LcdDeviceOutput::UnlockScreen() {
  locked_ = FALSE;
  activeScreen_ = nullptr;
}

void LcdDeviceOutput::AddScreen(LcdScreen* screen) { screens_.push_back(screen); }

BOOL LcdDeviceOutput::RemoveScreen(LcdScreen* screen, LcdScreen* successor) {
  screens_.erase(std::remove(screens_.begin(), screens_.end(), screen), screens_.end());
  // Held buttons stay held: a screen locked before the next Draw takes them over, else that
  // Draw reads nothing and ends them, with no screen to tell.
  if (buttonScreen_ == screen) buttonScreen_ = nullptr;
  if (activeScreen_ != screen) return FALSE;
  UnlockScreen();
  // A blank image before the successor's first Draw would hand the LCD to another applet.
  if (successor)
    LockScreen(successor);
  else
    SendBlankImage();
  return TRUE;
}

BOOL LcdDeviceOutput::IsScreenLocked() const { return locked_; }

BOOL LcdDeviceOutput::IsOpened() const { return device_ != -1; }

// Remembered even while closed; OpenDevice applies it once a device is open.
void LcdDeviceOutput::SetAsForeground(DWORD foreground) {
  foreground_ = foreground;
  if (IsOpened()) LcdSvcSetAsForeground(device_, foreground_);
}

void LcdDeviceOutput::SetScreenPriority(DWORD priority) {
  priority_ = priority;
  // Draw sends nothing at priority 0, so the last picture is replaced with a blank one here.
  if (priority_ == 0) SendBlankImage();
}

DWORD LcdDeviceOutput::GetScreenPriority() const { return priority_; }

DWORD LcdDeviceOutput::GetSoftButtonState() const { return previousButtons_; }
