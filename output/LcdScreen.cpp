/*
 * Gives a group of controls its own canvas and lifetime: Initialize must succeed before Draw can
 * render the children, while Update refreshes the elapsed time that HasExpired compares with the
 * lifetime from SetExpiration.
 */
#include "output/LcdScreen.h"

#include "controls/LcdTickCount.h"

// The qualified call names this class's Shutdown, because derived parts are already destroyed
// here.
LcdScreen::~LcdScreen() { LcdScreen::Shutdown(); }

int LcdScreen::Initialize() {
  int status = LcdGroup::Initialize();
  if (status < 0) {
    Shutdown();
    return status;
  }
  SetOrigin(0, 0);
  SetSize(kLcdWidth, kLcdHeight);
  status = canvas_.Initialize(GetWidth(), GetHeight());
  if (status < 0) {
    Shutdown();
    return status;
  }
  return 0;
}

void LcdScreen::Shutdown() { canvas_.Shutdown(); }

int LcdScreen::Draw() {
  if (!canvas_.GetHdc() || !canvas_.GetBitmapHandle()) return E_FAIL;
  canvas_.BeginDraw();
  canvas_.Clear();
  OnDraw(canvas_);
  canvas_.EndDraw();
  return 0;
}

void LcdScreen::Update(DWORD tick) {
  elapsed_ = tick - startTick_;
  LcdGroup::OnUpdate(tick);
}

void LcdScreen::OnSoftButtonDown(DWORD) {}

void LcdScreen::OnSoftButtonUp(DWORD) {}

// Elapsed equal to the lifetime still counts as alive, so 0xFFFFFFFF cannot be exceeded.
BOOL LcdScreen::HasExpired() { return !started_ || elapsed_ > lifetime_; }

void LcdScreen::SetExpiration(DWORD lifetime) {
  started_ = TRUE;
  startTick_ = LcdGetTickCount();
  elapsed_ = 0;
  lifetime_ = lifetime;
}
