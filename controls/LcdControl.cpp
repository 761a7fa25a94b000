/*
 * Keeps the geometry, flags and content placement that drawing code reads, storing values as given
 * without range checks. Width and height are read through the virtual GetSize, so overriding that
 * changes both.
 */
#include "controls/LcdControl.h"

int LcdControl::Initialize() { return 0; }

void LcdControl::Shutdown() {}

void LcdControl::SetOrigin(int x, int y) { SetOrigin(POINT{x, y}); }

void LcdControl::SetOrigin(POINT origin) { origin_ = origin; }

POINT& LcdControl::GetOrigin() { return origin_; }

void LcdControl::SetSize(int cx, int cy) {
  const SIZE size = {cx, cy};
  SetSize(size);
}

void LcdControl::SetSize(const SIZE& size) {
  size_ = size;
  // A content size that differs from the control's size must be set after SetSize: 160 wide
  // content set first on a control then sized to 50 ends up 50 wide.
  SetContentSize(size_);
}

// Writing through this reference changes the size but leaves the content size as it was.
SIZE& LcdControl::GetSize() { return size_; }

int LcdControl::GetWidth() { return GetSize().cx; }

int LcdControl::GetHeight() { return GetSize().cy; }

void LcdControl::SetVisible(BOOL visible) { visible_ = visible; }

BOOL LcdControl::IsVisible() { return visible_; }

void LcdControl::SetInverted(BOOL inverted) { inverted_ = inverted; }

void LcdControl::ResetUpdate() {}

void LcdControl::SetContentOffset(int x, int y) { contentOffset_ = POINT{x, y}; }

void LcdControl::SetContentOffset(const POINT& offset) { contentOffset_ = offset; }

POINT& LcdControl::GetContentOffset() { return contentOffset_; }

void LcdControl::SetContentSize(int cx, int cy) { contentSize_ = SIZE{cx, cy}; }

void LcdControl::SetContentSize(const SIZE& size) { contentSize_ = size; }

SIZE& LcdControl::GetContentSize() { return contentSize_; }

void LcdControl::SetBackgroundMode(int mode) { backgroundMode_ = mode; }

int LcdControl::GetBackgroundMode() { return backgroundMode_; }

int LcdControl::GetControlType() { return controlType_; }

void LcdControl::SetControlType(int type) { controlType_ = type; }

void LcdControl::OnUpdate(DWORD) {}
