/*
 * Builds the controls of one page and edits them later through handles. Each Add method allocates
 * a control, gives it its starting settings and passes it to Adopt, which puts it in the list
 * inherited from the screen and returns its address as the handle. Each Set method looks the
 * handle up in that same list first and answers E_FAIL when the lookup gives null. Where a call
 * needs one kind of control, the type tag stored at creation decides whether the downcast may be
 * made.
 */
#include "facade/LcdPage.h"

#include "controls/LcdBitmapControl.h"
#include "controls/LcdIconControl.h"
#include "controls/LcdProgressBar.h"
#include "facade/LcdApplet.h"
#include "text/LcdHeadingTape.h"
#include "text/LcdStreamingText.h"
#include "text/LcdTextControl.h"
#include "text/LcdTextStyle.h"

namespace {

// Translates the facade's bar numbers, which differ from LcdProgressStyle's: 1 is kLcdFilledBar
// here but Cursor there, so a plain cast would draw the wrong style. kLcdFilledBar has no case of
// its own and reaches Filled through the default, as does any unknown number.
LcdProgressStyle ProgressStyleOf(int style) {
  // One case to a line reads as a table.
  // clang-format off
  switch (style) {
    case kLcdCursorBar: return LcdProgressStyle::Cursor;
    case kLcdDottedCursorBar: return LcdProgressStyle::DottedCursor;
    default: return LcdProgressStyle::Filled;
  }
  // clang-format on
}

}  // namespace

LcdPage::LcdPage(LcdApplet* owner, int width, int height)
    : owner_(owner), width_(width), height_(height) {}

// The list holds plain pointers, so the controls are freed here; every handle this page gave out
// ends with them.
LcdPage::~LcdPage() {
  for (LcdControl* control : controls_) delete control;
}

// The control must come from new, since the page's destructor deletes it.
LcdControlHandle LcdPage::Adopt(LcdControl* control) {
  AddControl(control);
  return reinterpret_cast<LcdControlHandle>(control);
}

LcdControlHandle LcdPage::AddTextControl(int kind, int size, int alignment, int width) {
  return AddTextControl(kind, size, alignment, width, 1);
}

LcdControlHandle LcdPage::AddTextControl(int kind, int size, int alignment, int width, int lines) {
  const LcdTextSize geometry = LcdTextSizeOf(size);
  if (kind == kLcdStaticTextKind) {
    auto* text = new LcdTextControl;
    text->Initialize();
    text->SetOrigin(0, 0);
    text->SetFontFaceName(kLcdFaceName);
    text->SetAlignment(alignment);
    text->SetBackgroundMode(OPAQUE);
    text->SetText(L" ");
    if (geometry.weight) text->SetFontWeight(geometry.weight);
    // Only a multi-line size grows with lines: medium with 3 lines is 13 * 3 = 39 pixels high,
    // while a one-line size keeps its single line height whatever lines says.
    text->SetSize(width, geometry.multiLine ? geometry.lineHeight * lines : geometry.lineHeight);
    text->SetFontPointSize(geometry.points);
    text->SetContentOffset(0, geometry.contentOffset);
    // SetText picks its cast by this tag, so it must match the class created above.
    text->SetControlType(kLcdStaticText);
    if (lines > 1) text->SetWordWrap(TRUE);
    return Adopt(text);
  }
  if (kind == kLcdStreamingTextKind) {
    auto* text = new LcdStreamingText;
    text->Initialize();
    text->SetOrigin(0, 0);
    text->SetFontFaceName(kLcdFaceName);
    text->SetAlignment(alignment);
    text->SetText(L" ");
    text->SetGapText(L"       ");
    text->SetSpeed(LcdStreamingText::kDefaultSpeed);
    text->SetStepSize(LcdStreamingText::kDefaultStepSize);
    text->SetStartDelay(LcdStreamingText::kDefaultStartDelay);
    if (geometry.weight) text->SetFontWeight(geometry.weight);
    // Streaming text stays one line high; lines is not used for this kind.
    text->SetSize(width, geometry.lineHeight);
    text->SetFontPointSize(geometry.points);
    text->SetContentOffset(0, geometry.contentOffset);
    text->SetControlType(kLcdStreamingText);
    return Adopt(text);
  }
  // An unknown kind allocates nothing and answers the handle that means no control.
  return 0;
}

// Both text classes are reached through their own SetText, so the tag chooses the cast; a control
// with any other tag is refused.
HRESULT LcdPage::SetText(LcdControlHandle handle, const wchar_t* text) {
  LcdControl* control = FindControl(handle);
  if (!control) return E_FAIL;
  // One case to a line reads as a table.
  // clang-format off
  switch (control->GetControlType()) {
    case kLcdStaticText: static_cast<LcdTextControl*>(control)->SetText(text); return S_OK;
    case kLcdStreamingText: static_cast<LcdStreamingText*>(control)->SetText(text); return S_OK;
    default: return E_FAIL;
  }
  // clang-format on
}

LcdControlHandle LcdPage::AddIconControl(HICON icon, int cx, int cy) {
  auto* control = new LcdIconControl;
  control->Initialize();
  control->SetOrigin(0, 0);
  control->SetSize(cx, cy);
  control->SetIcon(icon, cx, cy);
  control->SetControlType(kLcdIcon);
  return Adopt(control);
}

LcdControlHandle LcdPage::AddProgressBar(int style) {
  auto* bar = new LcdProgressBar;
  bar->Initialize();
  bar->SetOrigin(0, 0);
  bar->SetSize(width_, 5);
  bar->SetRange(0, 100);
  bar->SetPos(0.0f);
  bar->SetControlType(kLcdProgressBar);
  bar->SetProgressStyle(static_cast<int>(ProgressStyleOf(style)));
  return Adopt(bar);
}

HRESULT LcdPage::SetProgressPos(LcdControlHandle handle, float position) {
  auto* bar = static_cast<LcdProgressBar*>(FindControlOfType(handle, kLcdProgressBar));
  if (!bar) return E_FAIL;
  bar->SetPos(position);
  return S_OK;
}

// The size is set through the base class, so no cast is needed; the tag check just keeps other
// kinds of control out.
HRESULT LcdPage::SetProgressSize(LcdControlHandle handle, int cx, int cy) {
  LcdControl* bar = FindControlOfType(handle, kLcdProgressBar);
  if (!bar) return E_FAIL;
  bar->SetSize(cx, cy);
  return S_OK;
}

LcdControlHandle LcdPage::AddBitmapControl() {
  auto* control = new LcdBitmapControl;
  control->Initialize();
  control->SetOrigin(0, 0);
  // No type tag is set here, which is why SetBitmap looks for kLcdOtherControl and then checks the
  // class itself.
  return Adopt(control);
}

HRESULT LcdPage::SetBitmap(LcdControlHandle handle, HBITMAP bitmap) {
  if (!bitmap) return E_FAIL;
  // A bitmap control keeps the default tag, which any other control left untagged shares, so
  // the tag alone does not tell.
  auto* control = dynamic_cast<LcdBitmapControl*>(FindControlOfType(handle, kLcdOtherControl));
  if (!control) return E_FAIL;
  control->SetBitmap(bitmap);
  // The facade has no operation that sizes a bitmap control, so it shows the whole bitmap.
  BITMAP description{};
  // GetObjectW returns the number of bytes it stored, so the size is taken only from a complete
  // description; otherwise the control keeps its earlier size and the call still answers S_OK.
  if (GetObjectW(bitmap, sizeof description, &description) == sizeof description)
    control->SetSize(description.bmWidth, description.bmHeight);
  return S_OK;
}

LcdControlHandle LcdPage::AddHeadingTape(int cx, int cy) {
  auto* tape = new LcdHeadingTape;
  tape->Initialize();
  tape->SetOrigin(0, 0);
  tape->SetSize(cx, cy);
  tape->SetControlType(kLcdHeadingTape);
  return Adopt(tape);
}

HRESULT LcdPage::SetHeading(LcdControlHandle handle, float degrees) {
  auto* tape = static_cast<LcdHeadingTape*>(FindControlOfType(handle, kLcdHeadingTape));
  if (!tape) return E_FAIL;
  tape->SetHeading(degrees);
  return S_OK;
}

HRESULT LcdPage::SetOrigin(LcdControlHandle handle, int x, int y) {
  LcdControl* control = FindControl(handle);
  if (!control) return E_FAIL;
  control->SetOrigin(x, y);
  return S_OK;
}

HRESULT LcdPage::SetVisible(LcdControlHandle handle, BOOL visible) {
  LcdControl* control = FindControl(handle);
  if (!control) return E_FAIL;
  control->SetVisible(visible);
  return S_OK;
}

// The handle is compared with the addresses in the list and never dereferenced, so 0 or another
// page's handle simply finds nothing.
LcdControl* LcdPage::FindControl(LcdControlHandle handle) {
  for (LcdControl* control : controls_)
    if (reinterpret_cast<LcdControlHandle>(control) == handle) return control;
  return nullptr;
}

// Null covers both an unknown handle and a control with another tag, so callers need a single
// check before using their cast pointer.
LcdControl* LcdPage::FindControlOfType(LcdControlHandle handle, int type) {
  LcdControl* control = FindControl(handle);
  return control && control->GetControlType() == type ? control : nullptr;
}

// The page keeps no button state; the mask goes on unchanged to the applet, which holds the flags.
void LcdPage::OnSoftButtonDown(DWORD mask) { owner_->OnSoftButtonDown(mask); }

void LcdPage::OnSoftButtonUp(DWORD mask) { owner_->OnSoftButtonUp(mask); }
