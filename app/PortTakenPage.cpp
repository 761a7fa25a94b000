// Three centred lines that say why no flight data shows and that the applet waits.
#include "app/PortTakenPage.h"

#include "facade/LcdFacadeNumbers.h"
#include "lcdsvc/DeviceBitmap.h"

void PortTakenPage::Build() {
  index_ = applet_.AddPage() - 1;
  applet_.SelectPage(index_);
  const wchar_t* const lines[] = {L"UDP port 6060 is taken", L"by another program.",
                                  L"Waiting for it to be free..."};
  int y = 0;
  for (const wchar_t* line : lines) {
    const LcdControlHandle text =
        applet_.AddTextControl(kLcdStaticTextKind, kLcdSmallText, kLcdAlignCentre, kLcdWidth);
    applet_.SetOrigin(text, 0, y);
    applet_.SetText(text, line);
    y += 16;
  }
}

void PortTakenPage::Remove() {
  if (index_ >= 0) applet_.RemovePage(index_);
  index_ = -1;
}
