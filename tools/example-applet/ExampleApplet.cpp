// The example applet's page and its pass.
#include "tools/example-applet/ExampleApplet.h"

#include <cwchar>

namespace {

// The facade's numbers for what it makes (see docs/framework.md).
constexpr int kStaticText = 1;
constexpr int kSmallText = 0;
constexpr int kAlignLeft = 0;
constexpr int kFilledBar = 1;

}  // namespace

void ExampleApplet::Build() {
  applet_.SelectPage(0);
  text_ = applet_.AddTextControl(kStaticText, kSmallText, kAlignLeft, 160);
  applet_.SetOrigin(text_, 0, 2);
  bar_ = applet_.AddProgressBar(kFilledBar);
  applet_.SetOrigin(bar_, 4, 22);
  applet_.SetProgressSize(bar_, 152, 9);
  Show();
}

void ExampleApplet::Pass() {
  if (applet_.IsButtonTriggered(0)) {
    percent_ = 0;
  } else if (percent_ < 100) {
    percent_ += kStep;
  }
  Show();
  applet_.Update();
}

void ExampleApplet::Show() {
  wchar_t text[40];
  std::swprintf(text, sizeof text / sizeof text[0], L"%d %%    button 0: restart", percent_);
  applet_.SetText(text_, text);
  applet_.SetProgressPos(bar_, static_cast<float>(percent_));
}
