// The built-in pages as a layout, and what a page's items show of a record.
#include "app/PageLayout.h"

#include <cmath>

namespace {

// Builds the default two-page layout from small item factories, and turns one field of a record
// into what an item shows. Value items hold a pointer to a TelemetryRecord member, not a number,
// so one layout serves every record. The three functions at the end read through that pointer and
// so need an item whose field is set; a label's stays null.
PageItem Label(int x, int y, int width, const wchar_t* text) {
  PageItem item;
  item.x = x;
  item.y = y;
  item.width = width;
  item.label = text;
  return item;
}

// The rule is copied into the item, so changing one item's rule leaves the others alone.
PageItem Value(int x, int y, float TelemetryRecord::*field, const ValueRule& rule) {
  PageItem item;
  item.kind = PageItemKind::kValue;
  item.x = x;
  item.y = y;
  item.width = 80;
  item.field = field;
  item.rule = rule;
  return item;
}

}  // namespace

PageLayout BuiltInPageLayout() {
  using R = TelemetryRecord;
  PageLayout layout;
  layout.pages = {
      {
          Label(0, 0, 80, L"Vitesse:"),
          Value(38, 0, &R::ias, kSpeedRule),
          Value(62, 0, &R::vvi, kWholeRule),
          Label(0, 16, 80, L"Altitude:"),
          Value(38, 16, &R::asl, kAltitudeRule),
          Label(0, 32, 80, L"Cap:"),
          Value(38, 32, &R::hdg, kHeadingRule),
          Label(80, 0, 80, L"Mach:"),
          Value(130, 0, &R::mch, kMachRule),
          Label(80, 16, 80, L"Reservoir:"),
          Value(130, 16, &R::tki, kFuelRule),
          // Placed, and showing the blank every text starts with.
          Label(80, 32, 80, L" "),
      },
      {
          Label(0, 0, 140, L"Moteur  GAUCHE      DROIT"),
          Label(0, 16, 80, L"RPM:"),
          Value(45, 16, &R::rpl, kWholeRule),
          Value(100, 16, &R::rpr, kWholeRule),
          Label(0, 32, 80, L"Temp:"),
          Value(45, 32, &R::egl, kWholeRule),
          Value(100, 32, &R::egr, kWholeRule),
      },
  };
  return layout;
}

void FormatPageValue(const PageItem& item, const TelemetryRecord& record, ValueText& text) {
  // The height above ground goes along for rules with a ground marker: asl 1500 and agl 1200 give
  // "1200r".
  FormatValue(item.rule, record.*item.field, record.agl, text);
}

float PageBarPosition(const PageItem& item, const TelemetryRecord& record) {
  // Converted first, because low and high are in the shown unit: 500 between 0 and 2000 gives 25.
  const double shown = ConvertValue(item.rule.conversion, record.*item.field);
  const double position = (shown - item.low) / (item.high - item.low) * 100.0;
  // NaN fails both comparisons below, so it is caught here; 0/0 from equal ends also lands here.
  if (std::isnan(position)) return 0.0f;
  // The bar clamps the position into its range; a float holds any position it can draw.
  if (position > 100.0) return 100.0f;
  if (position < 0.0) return 0.0f;
  return static_cast<float>(position);
}

// Unlike the bar's position, the result is neither clamped nor tested for NaN.
float PageTapeHeading(const PageItem& item, const TelemetryRecord& record) {
  return static_cast<float>(ConvertValue(item.rule.conversion, record.*item.field));
}
