// The example applet's pages and its pass.
#include "tools/example-applet/ExampleApplet.h"

#include <cwchar>

void ExampleApplet::Build() {
  applet_.SelectPage(0);
  text_ = applet_.AddTextControl(kLcdStaticTextKind, kLcdSmallText, kLcdAlignLeft, 160);
  applet_.SetOrigin(text_, 0, 2);
  bar_ = applet_.AddProgressBar(kLcdFilledBar);
  applet_.SetOrigin(bar_, 4, 22);
  applet_.SetProgressSize(bar_, 152, 9);

  applet_.AddPage();
  applet_.SelectPage(1);
  tape_ = applet_.AddHeadingTape(160, 20);
  figures_ = applet_.AddTextControl(kLcdStaticTextKind, kLcdMediumText, kLcdAlignCentre, 160);
  applet_.SetOrigin(figures_, 0, 21);
  cursor_ = applet_.AddProgressBar(kLcdCursorBar);
  applet_.SetOrigin(cursor_, 4, 35);
  applet_.SetProgressSize(cursor_, 152, 7);

  Show();
  // The first Update shows the page selected at that moment, whatever ShowPage chose before; a
  // pass selects each page in turn to set its controls, so it is made here, with page 0.
  applet_.SelectPage(0);
  applet_.Update();
}

void ExampleApplet::Pass() {
  if (applet_.IsButtonTriggered(0)) {
    percent_ = 0;
  } else if (percent_ < 100) {
    percent_ += kStep;
  }
  if (applet_.IsButtonTriggered(1)) {
    // The next page, and page 0 after the last, however many pages there are.
    shownPage_ = (shownPage_ + 1) % applet_.GetPageCount();
    applet_.ShowPage(shownPage_);
  }
  Show();
  applet_.Update();
}

void ExampleApplet::Show() {
  wchar_t text[40];
  // The Set calls work on the selected page, so each page is selected before its controls.
  applet_.SelectPage(0);
  std::swprintf(text, sizeof text / sizeof text[0], L"%d %%    button 0: restart", percent_);
  applet_.SetText(text_, text);
  applet_.SetProgressPos(bar_, static_cast<float>(percent_));
  applet_.SelectPage(1);
  // The count as a heading too: a full turn at 100 %.
  const int heading = percent_ * 360 / 100;
  applet_.SetHeading(tape_, static_cast<float>(heading));
  std::swprintf(text, sizeof text / sizeof text[0], L"cap %03d    %d %%", heading, percent_);
  applet_.SetText(figures_, text);
  applet_.SetProgressPos(cursor_, static_cast<float>(percent_));
}
