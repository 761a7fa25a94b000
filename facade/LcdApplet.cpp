/*
 * Forwards an applet's calls to its current page and runs the output that shows the pages. Setup
 * makes page 0 and connects; the first Update hands the pages made so far to the output, locks the
 * current one and initializes the output a second time. Later Updates copy the button states, then
 * update and draw. Button reports arrive through OnSoftButtonDown and OnSoftButtonUp, and the
 * button queries compare the present states with that copy. The pages belong to the applet, while
 * each successful output initialization is counted so that destruction can balance it.
 */
#include "facade/LcdApplet.h"

#include "controls/LcdTickCount.h"

LcdApplet::LcdApplet()
    : width_(0),
      height_(0),
      displayName_{},
      currentPage_(nullptr),
      pageCount_(0),
      firstUpdatePending_(FALSE),
      open_(FALSE),
      buttons_{},
      previousButtons_{},
      configure_(nullptr),
      persistent_(FALSE),
      autostart_(FALSE),
      outputUses_(0) {}

// The result of Initialize is dropped here; after a failed connection the first Update still tries
// again.
LcdApplet::LcdApplet(const wchar_t* name, int width, int height) : LcdApplet() {
  Initialize(name, FALSE, FALSE, nullptr, width, height);
}

// The loop body runs before its test: a count of 2 gives two Shutdowns, and a count of 0 still
// gives one.
LcdApplet::~LcdApplet() {
  // The output first: closing the device reports held buttons released to the shown page, which
  // must still exist. One Shutdown for each use held, so the library's use count reaches zero.
  do output_.Shutdown();
  while (--outputUses_ > 0);
  for (LcdPage* page : pages_) delete page;
}

// Refused while any page exists, so a second call fails even when the first one returned E_FAIL,
// because page 0 is made before the output connects and stays.
HRESULT LcdApplet::Initialize(const wchar_t* name, BOOL autostart, BOOL persistent,
                              const ConfigureContext* configure, int width, int height) {
  if (pageCount_ != 0) return E_FAIL;
  width_ = width;
  height_ = height;
  // Cut to fit, so that the name stays terminated.
  lstrcpynW(displayName_, name ? name : L"", kDisplayNameLength);
  firstUpdatePending_ = TRUE;
  open_ = FALSE;
  for (int i = 0; i < kButtonCount; ++i) buttons_[i] = previousButtons_[i] = FALSE;
  // Only the pointer is kept, and the first Update reads through it again, so the caller's
  // structure must live at least until then.
  configure_ = configure;
  persistent_ = persistent;
  autostart_ = autostart;
  currentPage_ = nullptr;
  AddPage();
  SelectPage(0);
  const LcdConnectContext context = MakeConnectContext();
  if (output_.Initialize(&context) < 0) {
    open_ = FALSE;
    return E_FAIL;
  }
  ++outputUses_;
  return S_OK;
}

// The display name points into this object's own buffer, not at the caller's string.
LcdConnectContext LcdApplet::MakeConnectContext() const {
  LcdConnectContext context{};
  context.displayName = displayName_;
  context.persistent = persistent_;
  context.autostart = autostart_;
  context.configureCallback = configure_ ? configure_->callback : nullptr;
  context.configureContext = configure_ ? configure_->context : nullptr;
  context.connection = -1;
  return context;
}

// Returns the new page count, not an index: with three pages present it returns 4, and the new
// page is index 3.
int LcdApplet::AddPage() {
  auto* page = new LcdPage(this, width_, height_);
  page->Initialize();
  page->SetExpiration(0xFFFFFFFF);
  pages_.push_back(page);
  pageCount_ = static_cast<int>(pages_.size());
  return pageCount_;
}

int LcdApplet::AddPages(int count) {
  for (int i = 0; i < count; ++i) AddPage();
  return pageCount_;
}

// Returns the pages left, or -1 for a bad index. The first remaining page becomes current
// whichever page was removed.
int LcdApplet::RemovePage(int index) {
  if (index < 0 || index >= pageCount_) return -1;
  LcdPage* const page = pages_[index];
  pages_.erase(pages_.begin() + index);
  --pageCount_;
  currentPage_ = pageCount_ == 0 ? nullptr : pages_.front();
  // The output lets go of the page before it is destroyed; a page removed while shown gives
  // way to the new current page, or to the blank image when none is left. A button held stays
  // held until the next Update, as the same press on the page shown by then.
  output_.RemoveScreen(page, currentPage_);
  delete page;
  return pageCount_;
}

int LcdApplet::GetPageCount() const { return pageCount_; }

// Changes only which page the control calls reach; the output is not told. ShowPage does both.
int LcdApplet::SelectPage(int index) {
  if (index < 0 || index >= pageCount_) return 0;
  currentPage_ = pages_[index];
  return 1;
}

int LcdApplet::ShowPage(int index) {
  if (!SelectPage(index)) return 0;
  output_.UnlockScreen();
  output_.LockScreen(currentPage_);
  return 1;
}

LcdControlHandle LcdApplet::AddTextControl(int kind, int size, int alignment, int width) {
  return AddTextControl(kind, size, alignment, width, 1);
}

LcdControlHandle LcdApplet::AddTextControl(int kind, int size, int alignment, int width,
                                           int lines) {
  // Without a current page the Add calls give handle 0 and the Set calls E_FAIL.
  return currentPage_ ? currentPage_->AddTextControl(kind, size, alignment, width, lines) : 0;
}

HRESULT LcdApplet::SetText(LcdControlHandle handle, const wchar_t* text) {
  return currentPage_ ? currentPage_->SetText(handle, text) : E_FAIL;
}

LcdControlHandle LcdApplet::AddIconControl(HICON icon, int cx, int cy) {
  return currentPage_ ? currentPage_->AddIconControl(icon, cx, cy) : 0;
}

LcdControlHandle LcdApplet::AddProgressBar(int style) {
  return currentPage_ ? currentPage_->AddProgressBar(style) : 0;
}

HRESULT LcdApplet::SetProgressPos(LcdControlHandle handle, float position) {
  return currentPage_ ? currentPage_->SetProgressPos(handle, position) : E_FAIL;
}

HRESULT LcdApplet::SetProgressSize(LcdControlHandle handle, int cx, int cy) {
  return currentPage_ ? currentPage_->SetProgressSize(handle, cx, cy) : E_FAIL;
}

LcdControlHandle LcdApplet::AddBitmapControl() {
  return currentPage_ ? currentPage_->AddBitmapControl() : 0;
}

HRESULT LcdApplet::SetBitmap(LcdControlHandle handle, HBITMAP bitmap) {
  return currentPage_ ? currentPage_->SetBitmap(handle, bitmap) : E_FAIL;
}

LcdControlHandle LcdApplet::AddHeadingTape(int cx, int cy) {
  return currentPage_ ? currentPage_->AddHeadingTape(cx, cy) : 0;
}

HRESULT LcdApplet::SetHeading(LcdControlHandle handle, float degrees) {
  return currentPage_ ? currentPage_->SetHeading(handle, degrees) : E_FAIL;
}

HRESULT LcdApplet::SetOrigin(LcdControlHandle handle, int x, int y) {
  return currentPage_ ? currentPage_->SetOrigin(handle, x, y) : E_FAIL;
}

HRESULT LcdApplet::SetVisible(LcdControlHandle handle, BOOL visible) {
  return currentPage_ ? currentPage_->SetVisible(handle, visible) : E_FAIL;
}

BOOL LcdApplet::IsButtonPressed(int index) const {
  return index >= 0 && index < kButtonCount && buttons_[index];
}

// The pressed test comes first because it also checks the index before the previous state is read.
// A press reported during one Update stays triggered until the next Update copies it.
BOOL LcdApplet::IsButtonTriggered(int index) const {
  return IsButtonPressed(index) && !previousButtons_[index];
}

BOOL LcdApplet::IsButtonReleased(int index) const {
  return index >= 0 && index < kButtonCount && !buttons_[index] && previousButtons_[index];
}

BOOL LcdApplet::IsOpened() const { return output_.IsOpened(); }

HRESULT LcdApplet::SetAsForeground(BOOL foreground) {
  output_.SetAsForeground(foreground);
  return S_OK;
}

HRESULT LcdApplet::SetScreenPriority(int priority) {
  output_.SetScreenPriority(priority);
  return S_OK;
}

void LcdApplet::Update() {
  if (firstUpdatePending_) {
    for (LcdPage* page : pages_) output_.AddScreen(page);
    output_.UnlockScreen();
    output_.LockScreen(currentPage_);
    const LcdConnectContext context = MakeConnectContext();
    // This result decides for good: the pending flag is cleared either way, so after a failure
    // later Updates return early.
    open_ = output_.Initialize(&context) >= 0;
    if (open_) ++outputUses_;
    firstUpdatePending_ = FALSE;
  }
  if (!open_) return;
  // Copied before the output runs, so that a change reported during this Update differs from the
  // copy and counts as an edge.
  for (int i = 0; i < kButtonCount; ++i) previousButtons_[i] = buttons_[i];
  output_.Update(LcdGetTickCount());
  output_.Draw();
  // A button held while its page was removed, and ended by this Draw with no page shown, is
  // released to no page: what the output holds now is what is held.
  const DWORD held = output_.GetSoftButtonState();
  // Only clears, never sets: with held at 5, buttons 0 and 2 keep their state and the others
  // become released.
  for (int i = 0; i < kButtonCount; ++i)
    if (!(held & (1u << i))) buttons_[i] = FALSE;
}

// The mask must be exactly one button's bit: 4 sets button 2, while 6 matches none and changes
// nothing.
void LcdApplet::SetButton(DWORD mask, BOOL down) {
  for (int i = 0; i < kButtonCount; ++i)
    if (mask == (1u << i)) buttons_[i] = down;
}

void LcdApplet::OnSoftButtonDown(DWORD mask) { SetButton(mask, TRUE); }

void LcdApplet::OnSoftButtonUp(DWORD mask) { SetButton(mask, FALSE); }
