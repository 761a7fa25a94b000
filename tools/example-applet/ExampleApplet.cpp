// The example applet's pages and its pass.
#include "tools/example-applet/ExampleApplet.h"

#include <cwchar>

namespace {

// The facade's numbers for what it makes (see docs/framework.md).
constexpr int kStaticText = 1;
constexpr int kSmallText = 0;
constexpr int kMediumText = 1;
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
constexpr int kCursorBar = 0;
constexpr int kFilledBar = 1;

}  // namespace

void ExampleApplet::Build() {
  applet_.SelectPage(0);
  text_ = applet_.AddTextControl(kStaticText, kSmallText, kAlignLeft, 160);
  applet_.SetOrigin(text_, 0, 2);
  bar_ = applet_.AddProgressBar(kFilledBar);
  applet_.SetOrigin(bar_, 4, 22);
  applet_.SetProgressSize(bar_, 152, 9);

  applet_.AddPage();
  applet_.SelectPage(1);
  tape_ = applet_.AddHeadingTape(160, 20);
  figures_ = applet_.AddTextControl(kStaticText, kMediumText, kAlignCentre, 160);
  applet_.SetOrigin(figures_, 0, 21);
  cursor_ = applet_.AddProgressBar(kCursorBar);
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
    shownPage_ = 1 - shownPage_;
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
