// What the pages show and where: labels, values, bars and heading tapes placed in LCD pixels,
// and the page each soft button brings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/TelemetryRecord.h"
#include "app/ValueFormat.h"

constexpr int kMaxPages = 8;
constexpr int kMaxPageItems = 40;
constexpr int kSoftButtonCount = 4;

enum class PageItemKind { kLabel, kValue, kBar, kTape };

// One control of a page. The box's top left lies on the LCD; what reaches past its edges is cut.
struct PageItem {
  PageItemKind kind = PageItemKind::kLabel;
  int x = 0;
  int y = 0;
  int width = 0;
  // Bars and tapes; a text is as high as its size's line.
  int height = 0;
  // The facade's text size (0 small, 1 medium, 2 large) and alignment (0 left, 1 centre,
  // 2 right).
  int size = 0;
  int alignment = 0;
  // A label's text.
  std::wstring label;
  // The datagram number a value, bar or tape shows.
  float TelemetryRecord::*field = nullptr;
  // A value's text; a bar's and a tape's conversion.
  ValueRule rule;
  // A bar's ends, in the shown unit, and its facade style (0 cursor, 1 filled, 2 dotted cursor).
  double low = 0;
  double high = 100;
  int barStyle = 1;
};

using PageItems = std::vector<PageItem>;

struct PageLayout {
  std::vector<PageItems> pages;
  // The page each soft button shows; -1 none.
  std::array<int, kSoftButtonCount> buttons{{0, 1, 2, 3}};
};

// The applet's own two pages: French labels, km/h, m, m/s, kg.
PageLayout BuiltInPageLayout();

// A value item's text from the record.
void FormatPageValue(const PageItem& item, const TelemetryRecord& record, ValueText& text);
// A bar item's position in the facade's range 0 to 100; the low end when not a number.
float PageBarPosition(const PageItem& item, const TelemetryRecord& record);
// A tape item's heading in degrees.
float PageTapeHeading(const PageItem& item, const TelemetryRecord& record);
