// A control that draws a text in a font of its own and measures its wrapped and one-line extents.
#pragma once

#include <string>

#include "controls/LcdControl.h"

class LcdTextControl : public LcdControl {
 public:
  LcdTextControl() = default;

  ~LcdTextControl() override;
  // Takes the stock GUI font at 8 points; E_OUTOFMEMORY when no font came of it.
  int Initialize() override;
  void OnDraw(LcdCanvas& canvas) override;

  // The font setters replace the held font and mark the text for measuring; the three
  // attribute setters keep the font's other attributes (read-modify-write of its LOGFONTW).
  virtual void SetFont(const LOGFONTW* font);
  // A face of 32 or more characters is cut to 31 so the field stays terminated.
  virtual void SetFontFaceName(const wchar_t* face);
  // The height LcdFontHeight gives (text/LcdTextStyle.h): 7 points give -9, 8 give -11.
  virtual void SetFontPointSize(int points);
  virtual void SetFontWeight(int weight);
  virtual HFONT GetFont();
  // A null or unchanged text is ignored; a new one resets both margins.
  virtual void SetText(const wchar_t* text);
  virtual const wchar_t* GetText();
  virtual void SetWordWrap(BOOL wrap);
  // As last measured, on the first draw after a change.
  virtual SIZE& GetWrappedExtent();
  virtual SIZE& GetSingleLineExtent();
  virtual void SetLeftMargin(int margin);
  virtual int GetLeftMargin();
  virtual void SetRightMargin(int margin);
  virtual int GetRightMargin();
  // Replaces the DT_ alignment bits given last; the other format bits stay.
  virtual void SetAlignment(UINT alignment);

 protected:
  std::wstring text_;
  HFONT font_ = nullptr;
  COLORREF textColour_ = 0xFFFFFF;
  int textLength_ = 0;
  UINT format_ = DT_NOPREFIX;
  BOOL measurePending_ = TRUE;
  DRAWTEXTPARAMS drawParams_ = {sizeof(DRAWTEXTPARAMS), 0, 0, 0, 0};
  UINT alignment_ = DT_LEFT;
  SIZE wrappedExtent_ = {0, 0};
  SIZE singleLineExtent_ = {0, 0};

  // Measures both extents now if they are out of date, drawing nothing.
  void MeasurePending(LcdCanvas& canvas);

 private:
  // Selects the font and modes, measures if pending, draws when asked, and restores the DC.
  void Render(HDC dc, bool draw);
  void Measure(HDC dc, UINT format);
};
