// The pages of flight values: each item a facade control, their refresh by page, the swap of
// one layout for another and the error line.
#include "app/FlightPages.h"

#include <utility>

#include "facade/LcdFacadeNumbers.h"

// A page item's size, alignment and bar style are the facade's own numbers, which the portable
// page file reader writes without seeing this header.
static_assert(kLcdSmallText == 0 && kLcdMediumText == 1 && kLcdLargeText == 2);
static_assert(kLcdAlignLeft == 0 && kLcdAlignCentre == 1 && kLcdAlignRight == 2);
static_assert(kLcdCursorBar == 0 && kLcdFilledBar == 1 && kLcdDottedCursorBar == 2);

namespace {

// The error line: the bottom text row of the LCD, in the smallest size.
constexpr int kErrorLineTop = kLcdHeight - 12;

}  // namespace

// The control goes on the page the caller has selected. Zero means that none was made, and nothing
// more is then done with the item.
LcdControlHandle FlightPages::AddItem(const PageItem& item) {
  LcdControlHandle handle = 0;
  switch (item.kind) {
    case PageItemKind::kLabel:
    case PageItemKind::kValue:
      handle = applet_.AddTextControl(kLcdStaticTextKind, item.size, item.alignment, item.width);
      break;
    case PageItemKind::kBar:
      handle = applet_.AddProgressBar(item.barStyle);
      if (handle) applet_.SetProgressSize(handle, item.width, item.height);
      break;
    case PageItemKind::kTape:
      handle = applet_.AddHeadingTape(item.width, item.height);
      break;
  }
  if (!handle) return 0;
  applet_.SetOrigin(handle, item.x, item.y);
  // A label gets its text once, here, because Refresh passes over labels. A value stays without
  // text until the first Refresh of its page.
  if (item.kind == PageItemKind::kLabel) applet_.SetText(handle, item.label.c_str());
  return handle;
}

// Appends one inner vector for each page, filled in the order of the page's items, so that Refresh
// can use one index for both. On false the pages added so far are still there, and removing them
// is left to the caller.
bool FlightPages::BuildPages(const PageLayout& layout, int first,
                             std::vector<std::vector<LcdControlHandle>>& handles) {
  for (std::size_t page = 0; page < layout.pages.size(); ++page) {
    const int index = first + static_cast<int>(page);
    // Build starts at 0 and so fills the empty page that is already there; Use starts past the
    // last page in use, so each of its pages is added.
    if (index >= applet_.GetPageCount()) applet_.AddPage();
    if (!applet_.SelectPage(index)) return false;
    handles.emplace_back();
    for (const PageItem& item : layout.pages[page]) {
      const LcdControlHandle handle = AddItem(item);
      if (!handle) return false;
      handles.back().push_back(handle);
    }
  }
  return true;
}

void FlightPages::Build() {
  layout_ = BuiltInPageLayout();
  handles_.clear();
  BuildPages(layout_, 0, handles_);
  shownPage_ = 0;
}

// With two pages in use and three in the new layout, the new ones are built at 2, 3 and 4.
// Removing page 0 twice then moves them down to 0, 1 and 2, where the indices of layout_ and
// handles_ expect them.
bool FlightPages::Use(const PageLayout& layout) {
  const int inUse = static_cast<int>(layout_.pages.size());
  std::vector<std::vector<LcdControlHandle>> handles;
  PageLayout next = layout;
  if (!BuildPages(next, inUse, handles)) {
    while (applet_.GetPageCount() > inUse) applet_.RemovePage(applet_.GetPageCount() - 1);
    // Building selected the pages that were just removed, so the selection goes back to the shown
    // one.
    applet_.SelectPage(shownPage_);
    return false;
  }
  for (int i = 0; i < inUse; ++i) applet_.RemovePage(0);
  layout_ = std::move(next);
  handles_ = std::move(handles);
  // The error controls went with the old pages, so their handles must not be used again; the next
  // ShowError makes new ones.
  errorLines_.clear();
  // If page 2 was shown and the new layout has two pages, 2 >= 2 sends the display back to page 0.
  if (shownPage_ >= static_cast<int>(layout_.pages.size())) shownPage_ = 0;
  applet_.ShowPage(shownPage_);
  return true;
}

// Needs a layout from Build or Use, since the shown page indexes both vectors unchecked. The other
// pages keep their old values until they are shown and refreshed.
void FlightPages::Refresh(const TelemetryRecord& record) {
  applet_.SelectPage(shownPage_);
  const PageItems& items = layout_.pages[static_cast<std::size_t>(shownPage_)];
  const std::vector<LcdControlHandle>& handles = handles_[static_cast<std::size_t>(shownPage_)];
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PageItem& item = items[i];
    switch (item.kind) {
      case PageItemKind::kLabel:
        break;
      case PageItemKind::kValue: {
        ValueText text;
        WideValueText wide;
        FormatPageValue(item, record, text);
        WidenValueText(text, wide);
        applet_.SetText(handles[i], wide);
        break;
      }
      case PageItemKind::kBar:
        applet_.SetProgressPos(handles[i], PageBarPosition(item, record));
        break;
      case PageItemKind::kTape:
        applet_.SetHeading(handles[i], PageTapeHeading(item, record));
        break;
    }
  }
}

// A button whose page is negative or beyond the layout is ignored: in a layout of two pages, 2
// does nothing. The new page's values come with the next Refresh.
void FlightPages::FollowButtons() {
  const int pages = static_cast<int>(layout_.pages.size());
  for (int button = 0; button < kSoftButtonCount; ++button) {
    const int page = layout_.buttons[static_cast<std::size_t>(button)];
    if (page < 0 || page >= pages || !applet_.IsButtonPressed(button)) continue;
    applet_.ShowPage(page);
    shownPage_ = page;
  }
}

void FlightPages::ShowError(const std::wstring& text) {
  const int pages = static_cast<int>(layout_.pages.size());
  // Entries that already have controls survive the resize, so a second error only changes their
  // text; after Use has cleared the list, every entry starts with zero handles.
  errorLines_.resize(static_cast<std::size_t>(pages));
  for (int page = 0; page < pages; ++page) {
    ErrorLine& line = errorLines_[static_cast<std::size_t>(page)];
    applet_.SelectPage(page);
    if (!line.text) {
      // The moving text is drawn transparent: the blank under it hides the page's own row.
      line.backdrop =
          applet_.AddTextControl(kLcdStaticTextKind, kLcdSmallText, kLcdAlignLeft, kLcdWidth);
      line.text =
          applet_.AddTextControl(kLcdStreamingTextKind, kLcdSmallText, kLcdAlignLeft, kLcdWidth);
      applet_.SetOrigin(line.backdrop, 0, kErrorLineTop);
      applet_.SetOrigin(line.text, 0, kErrorLineTop);
    }
    applet_.SetText(line.text, text.c_str());
    applet_.SetVisible(line.backdrop, TRUE);
    applet_.SetVisible(line.text, TRUE);
  }
  // The loop leaves the last page selected, while later calls expect the shown one.
  applet_.SelectPage(shownPage_);
}

// Goes by the error lines rather than the layout's pages, so it hides nothing before the first
// error or just after a swap. The controls are kept for the next ShowError.
void FlightPages::HideError() {
  for (std::size_t page = 0; page < errorLines_.size(); ++page) {
    applet_.SelectPage(static_cast<int>(page));
    applet_.SetVisible(errorLines_[page].backdrop, FALSE);
    applet_.SetVisible(errorLines_[page].text, FALSE);
  }
  applet_.SelectPage(shownPage_);
}
