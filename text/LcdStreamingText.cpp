#include "text/LcdStreamingText.h"

#include <algorithm>
#include <cwchar>

#include "controls/LcdTickCount.h"
#include "output/LcdCanvas.h"
#include "text/LcdTextStyle.h"

namespace {

// A zero-cleared description when there is no font, so pieces still get one.
LOGFONTW ReadFont(HFONT font) {
  LOGFONTW description{};
  if (font) GetObjectW(font, sizeof(description), &description);
  return description;
}

void ReplaceFont(HFONT& held, const LOGFONTW& description) {
  if (held) DeleteObject(held);
  held = CreateFontIndirectW(&description);
}

}  // namespace

LcdStreamingText::~LcdStreamingText() {
  RemoveAllTexts();
  if (font_) DeleteObject(font_);
}

int LcdStreamingText::Initialize() {
  state_ = LcdStreamState::WaitingToStart;
  startDelay_ = kDefaultStartDelay;
  speed_ = kDefaultSpeed;
  stepSize_ = kDefaultStepSize;
  elapsed_ = 0;
  mark_ = LcdGetTickCount();
  rebuildPending_ = false;
  position_ = 0.0f;
  if (font_) DeleteObject(font_);
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (font_) SetFontPointSize(kLcdDefaultPointSize);
  return LcdGroup::Initialize();
}

void LcdStreamingText::SetOrigin(POINT origin) { SetOrigin(origin.x, origin.y); }

void LcdStreamingText::SetOrigin(int x, int y) {
  LcdGroup::SetOrigin(POINT{x, y});
  if (pieces_.empty()) return;
  const POINT old = pieces_.front()->GetOrigin();
  pieces_.front()->SetOrigin(x, y);
  if (old.x != x || old.y != y) ResetUpdate();
}

void LcdStreamingText::ResetUpdate() {
  state_ = LcdStreamState::WaitingToStart;
  elapsed_ = 0;
  mark_ = LcdGetTickCount();
  position_ = 0.0f;
  rebuildPending_ = true;
  RemoveAllTexts();
  AddText(text_.c_str());
}

void LcdStreamingText::OnUpdate(DWORD tick) { elapsed_ = tick - mark_; }

void LcdStreamingText::SetText(const wchar_t* text) {
  if (!text || text_ == text) return;
  text_ = text;
  ResetUpdate();
}

// A running band would keep gap pieces of the old gap or font, so a change restarts it.
void LcdStreamingText::SetGapText(const wchar_t* gap) {
  if (!gap || gap_ == gap) return;
  gap_ = gap;
  if (!pieces_.empty()) ResetUpdate();
}

void LcdStreamingText::SetFont(const LOGFONTW* font) {
  if (!font) return;
  ReplaceFont(font_, *font);
  if (!pieces_.empty()) ResetUpdate();
}

HFONT LcdStreamingText::GetFont() { return font_; }

void LcdStreamingText::SetFontFaceName(const wchar_t* face) {
  if (!face) return;
  LOGFONTW description = ReadFont(font_);
  // Cut to the field, which must stay terminated.
  wcsncpy(description.lfFaceName, face, LF_FACESIZE - 1);
  description.lfFaceName[LF_FACESIZE - 1] = L'\0';
  ReplaceFont(font_, description);
}

void LcdStreamingText::SetFontPointSize(int points) {
  LOGFONTW description = ReadFont(font_);
  description.lfHeight = LcdFontHeight(points);
  ReplaceFont(font_, description);
}

void LcdStreamingText::SetFontWeight(int weight) {
  LOGFONTW description = ReadFont(font_);
  description.lfWeight = weight;
  ReplaceFont(font_, description);
}

void LcdStreamingText::SetSpeed(DWORD pixelsPerSecond) { speed_ = pixelsPerSecond; }

void LcdStreamingText::SetStepSize(DWORD pixels) { stepSize_ = pixels; }

void LcdStreamingText::SetStartDelay(DWORD milliseconds) { startDelay_ = milliseconds; }

void LcdStreamingText::SetAlignment(UINT alignment) { alignment_ = alignment; }

size_t LcdStreamingText::GetPieceCount() const { return pieces_.size(); }

LcdTextControl& LcdStreamingText::GetPiece(size_t index) { return *pieces_.at(index); }

int LcdStreamingText::AddText(const wchar_t* text) {
  auto piece = std::make_unique<LcdTextControl>();
  piece->Initialize();
  piece->SetText(text);
  piece->SetOrigin(GetOrigin().x, GetOrigin().y);
  piece->SetContentOffset(GetContentOffset().x, GetContentOffset().y);
  piece->SetSize(GetWidth(), GetHeight());
  piece->SetBackgroundMode(OPAQUE);
  const LOGFONTW description = ReadFont(font_);
  piece->SetFont(&description);
  rebuildPending_ = true;
  AddControl(piece.get());
  pieces_.push_back(std::move(piece));
  return static_cast<int>(pieces_.size()) - 1;
}

void LcdStreamingText::RemoveAllTexts() {
  for (const auto& piece : pieces_) RemoveControl(piece.get());
  pieces_.clear();
}

// The pieces' drawing leaves no clip region behind; the one found here is put back, so the
// device context comes back as it was.
void LcdStreamingText::OnDraw(LcdCanvas& canvas) {
  HDC dc = canvas.GetHdc();
  HRGN found = CreateRectRgn(0, 0, 0, 0);
  const bool clipped = found && GetClipRgn(dc, found) == 1;
  AdvanceAndDraw(canvas);
  SelectClipRgn(dc, clipped ? found : nullptr);
  if (found) DeleteObject(found);
}

void LcdStreamingText::AdvanceAndDraw(LcdCanvas& canvas) {
  if (rebuildPending_) {
    RebuildStream(canvas);
    rebuildPending_ = false;
    return;
  }
  if (state_ == LcdStreamState::WaitingToStart) {
    if (elapsed_ > startDelay_) {
      state_ = LcdStreamState::Streaming;
      elapsed_ = 0;
      mark_ = LcdGetTickCount();
    }
  } else {
    const float delta = static_cast<float>(speed_ * elapsed_) / 1000.0f;
    // The time is spent: a second draw before the next update must not move the band again.
    elapsed_ = 0;
    mark_ = LcdGetTickCount();
    if (pieces_.size() > 1) {
      const float collected = position_ + delta;
      if (collected >= static_cast<float>(stepSize_)) {
        const int jump = static_cast<int>(collected);
        position_ = collected - static_cast<float>(jump);
        ShiftTexts(-jump);
      } else {
        position_ = collected;
      }
    }
  }
  LcdGroup::OnDraw(canvas);
}

void LcdStreamingText::RebuildStream(LcdCanvas& canvas) {
  if (pieces_.empty()) return;
  LcdTextControl& first = *pieces_.front();
  const LOGFONTW description = ReadFont(font_);
  first.SetFont(&description);
  // Drawing is what measures the pieces.
  LcdGroup::OnDraw(canvas);
  if (first.GetSingleLineExtent().cx <= GetWidth()) {
    first.SetAlignment(alignment_);
    LcdGroup::OnDraw(canvas);
    return;
  }
  first.SetAlignment(DT_LEFT);
  AddText(gap_.c_str());
  AddText(text_.c_str());
  AddText(gap_.c_str());
  LcdGroup::OnDraw(canvas);
  LayoutTexts();
  // The pass before the layout drew the new pieces on top of each other; show the band.
  LcdGroup::OnDraw(canvas);
}

void LcdStreamingText::LayoutTexts() {
  if (pieces_.size() <= 1) return;
  LONG x = pieces_.front()->GetContentOffset().x;
  for (const auto& piece : pieces_) {
    const SIZE extent = piece->GetSingleLineExtent();
    piece->SetContentSize(extent.cx, extent.cy);
    piece->SetContentOffset(x, piece->GetContentOffset().y);
    x += extent.cx;
  }
}

void LcdStreamingText::ShiftTexts(int dx) {
  LONG bandWidth = 0;
  for (const auto& piece : pieces_) bandWidth += piece->GetSingleLineExtent().cx;
  // Moving the band by its whole width looks the same, so a long pause shifts it by the rest
  // only; each piece that has then left the box on the left goes to the end of the band.
  if (bandWidth > 0) dx = -(-dx % bandWidth);
  for (const auto& piece : pieces_) {
    const POINT offset = piece->GetContentOffset();
    piece->SetContentOffset(offset.x + dx, offset.y);
  }
  for (size_t moved = 0; moved < pieces_.size(); ++moved) {
    LcdTextControl& head = *pieces_.front();
    if (head.GetContentOffset().x + head.GetSingleLineExtent().cx > 0) break;
    RemoveControl(&head);
    AddControl(&head);
    std::rotate(pieces_.begin(), pieces_.begin() + 1, pieces_.end());
    LayoutTexts();
  }
}
