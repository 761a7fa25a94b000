// A text that stands in its box when it fits and otherwise runs through it as an endless band.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/LcdGroup.h"
#include "text/LcdTextControl.h"

enum class LcdStreamState : int { WaitingToStart = 0, Streaming = 1 };

// The band is a row of text controls (text, gap, text, gap), each one piece; the group draws
// them, each clipped to this control's box and placed along the band by its content offset.
class LcdStreamingText : public LcdGroup {
 public:
  // What Initialize puts back, and what the facade's streaming text starts with.
  static constexpr DWORD kDefaultStartDelay = 2000;
  static constexpr DWORD kDefaultSpeed = 7;
  static constexpr DWORD kDefaultStepSize = 7;

  // Deletes the pieces it made and its font.
  ~LcdStreamingText() override;

  // Takes the stock GUI font at 8 points and puts the defaults back: the start delay, speed
  // and step size above.
  int Initialize() override;
  // A new origin restarts the band, so every piece is made again there.
  void SetOrigin(int x, int y) override;
  void SetOrigin(POINT origin) override;
  // Restart: one piece holding the text, waiting the start delay.
  void ResetUpdate() override;
  void OnDraw(LcdCanvas& canvas) override;
  void OnUpdate(DWORD tick) override;

  // A different text, gap or font restarts the band.
  void SetText(const wchar_t* text);
  void SetGapText(const wchar_t* gap);
  void SetFont(const LOGFONTW* font);
  HFONT GetFont();
  // These change the font of pieces made from now on; the pieces on display keep theirs.
  void SetFontFaceName(const wchar_t* face);
  void SetFontPointSize(int points);
  void SetFontWeight(int weight);

  // Movement collects at speed pixels a second, after the start delay, and the band jumps by
  // what was collected once that reaches the step size.
  void SetSpeed(DWORD pixelsPerSecond);
  void SetStepSize(DWORD pixels);
  void SetStartDelay(DWORD milliseconds);
  // Alignment of a text that fits the box.
  void SetAlignment(UINT alignment);

  // The pieces of the band, head first; valid until the next restart.
  size_t GetPieceCount() const;
  LcdTextControl& GetPiece(size_t index);

 private:
  int AddText(const wchar_t* text);
  void RemoveAllTexts();
  void AdvanceAndDraw(LcdCanvas& canvas);
  void RebuildStream(LcdCanvas& canvas);
  void LayoutTexts();
  void ShiftTexts(int dx);

  DWORD elapsed_ = 0;
  DWORD startDelay_ = kDefaultStartDelay;
  DWORD speed_ = kDefaultSpeed;
  DWORD stepSize_ = kDefaultStepSize;
  DWORD mark_ = 0;
  LcdStreamState state_ = LcdStreamState::WaitingToStart;
  bool rebuildPending_ = false;
  // Band order; the first piece is the head, the one that leaves the box next.
  std::vector<std::unique_ptr<LcdTextControl>> pieces_;
  std::wstring text_;
  std::wstring gap_ = L"   ";
  HFONT font_ = nullptr;
  UINT alignment_ = 0;
  float position_ = 0.0f;
};
