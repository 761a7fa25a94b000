// The applet's LCD pages of flight values: built from a layout through the facade, refreshed
// from the record, switched by the soft buttons, and an error line over them when asked.
#pragma once

#include <string>
#include <vector>

#include "app/PageLayout.h"
#include "app/TelemetryRecord.h"
#include "facade/LcdApplet.h"

class FlightPages {
 public:
  explicit FlightPages(LcdApplet& applet) : applet_(applet) {}

  // Lays out the built-in pages on an applet that has only its empty page 0; page 0 is shown.
  void Build();
  // Builds the layout's pages beside those in use and only then puts them in their place: the
  // page shown keeps its number when the layout has it, else page 0 is shown. False when the
  // facade could not make every control; the pages in use then stay as they were.
  bool Use(const PageLayout& layout);
  // Writes the shown page's values from the record into its controls; allocates nothing.
  void Refresh(const TelemetryRecord& record);
  // Each soft button shows its page (buttons tested 0 to 3, so a later one wins).
  void FollowButtons();
  int GetShownPage() const { return shownPage_; }

  // One line over the bottom of every page, moving through when it is longer than the LCD is
  // wide, until HideError.
  void ShowError(const std::wstring& text);
  void HideError();

 private:
  struct ErrorLine {
    LcdControlHandle backdrop = 0;
    LcdControlHandle text = 0;
  };

  // Builds the layout's pages from page index first on; false when a control was not made.
  bool BuildPages(const PageLayout& layout, int first,
                  std::vector<std::vector<LcdControlHandle>>& handles);
  LcdControlHandle AddItem(const PageItem& item);

  LcdApplet& applet_;
  PageLayout layout_;
  // Each page's controls, one for each of its items.
  std::vector<std::vector<LcdControlHandle>> handles_;
  std::vector<ErrorLine> errorLines_;
  int shownPage_ = 0;
};
