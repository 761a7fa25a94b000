// The page file's keys, their types and ranges, checked item by item so that one reading reports
// every error at once.
#include "app/PageFileReader.h"

// Errors come back as values, so one file's errors are all collected.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "app/DecodeDatagram.h"
#include "app/PageFileText.h"
#include "lcdsvc/DeviceBitmap.h"

namespace {

// Turns page file text into a PageLayout in stages: a size check, the rewrite to ASCII by
// PageFileText, toml++'s parse, then a walk from the root through pages, items and single keys. A
// failure in the first three stages ends the reading at once. During the walk the helpers record
// what is wrong and return a fallback or nothing, so the checks go on and further errors are
// found. At the end the errors are sorted by place, and even one of them empties the layout.
struct FieldQuantity {
  const char* key;
  ValueQuantity quantity;
};
// The numbers whose unit the datagram fixes; every other is shown as sent.
constexpr FieldQuantity kFieldQuantities[] = {
    {"asl", ValueQuantity::kAltitude},      {"agl", ValueQuantity::kAltitude},
    {"vvi", ValueQuantity::kVerticalSpeed}, {"ias", ValueQuantity::kSpeed},
    {"tas", ValueQuantity::kSpeed},         {"tki", ValueQuantity::kMass},
    {"tke", ValueQuantity::kMass},          {"egl", ValueQuantity::kTemperature},
    {"egr", ValueQuantity::kTemperature},   {"pit", ValueQuantity::kAngle},
    {"bnk", ValueQuantity::kAngle},         {"hdg", ValueQuantity::kAngle},
    {"rpl", ValueQuantity::kPercent},       {"rpr", ValueQuantity::kPercent},
};

ValueQuantity QuantityOf(std::string_view key) {
  for (const FieldQuantity& f : kFieldQuantities)
    if (key == f.key) return f.quantity;
  return ValueQuantity::kOther;
}

// The order sets the wording when an item has two kinds: value with tape is reported as "value and
// tape". A new kind needs its own branch in Item, whose last else takes whatever is left as a
// tape.
constexpr const char* kItemKinds[] = {"label", "value", "bar", "tape"};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A number as the file would write it: 3.5, not std::to_string's 3.500000.
std::string Written(double number) {
  // Ten significant digits with sign, point and exponent stay well under 32 bytes, so nothing is
  // cut; 3.25 gives "3.25" and 4.0 gives "4".
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", number);
  return text;
}

// The phrases finish sentences such as "x must be a whole number, not a text", so they bring their
// own article where one is needed.
std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a text";
    case toml::node_type::integer:
      return "a whole number";
    case toml::node_type::floating_point:
      return "a number with a point";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::array:
      return "a list";
    case toml::node_type::table:
      return "a table";
    default:
      return "a date or time";
  }
}

// The code points of a text toml++ has read, which it has checked is UTF-8.
std::u32string CodePoints(std::string_view text) {
  std::u32string points;
  // Starts at 1 only to let the loop in. DecodeUtf8 then sets it to the bytes taken; 0, for a
  // malformed sequence, ends the loop, which would otherwise stay at the same i.
  std::size_t length = 1;
  for (std::size_t i = 0; i < text.size() && length > 0; i += length)
    points.push_back(DecodeUtf8(text, i, length));
  return points;
}

// Serves a single text: Error translates places through the text_ made from it, and Read moves
// errors_ out when it returns.
class Reader {
 public:
  PageFileReading Read(std::string_view text);

 private:
  void Error(const toml::source_region& where, std::string message) {
    const int line = static_cast<int>(where.begin.line);
    errors_.push_back(
        {line, text_.FileColumn(line, static_cast<int>(where.begin.column)), std::move(message)});
  }
  void CheckKeys(const toml::table& table, std::initializer_list<const char*> keys,
                 const std::string& what);
  // Integer, Number and String share one contract: an absent key gives nullopt silently, a wrong
  // one gives nullopt after an error. A caller that requires the key must test for its absence
  // itself.
  std::optional<std::int64_t> Integer(const toml::table& table, const char* key, std::int64_t low,
                                      std::int64_t high, const char* range);
  std::optional<double> Number(const toml::table& table, const char* key);
  std::optional<std::string_view> String(const toml::table& table, const char* key);
  // A text the LCD draws, as wide characters; false after an error.
  bool DrawableText(const toml::node& node, std::string_view text, std::size_t most,
                    std::wstring& wide);
  bool ValueText(const toml::table& table, const char* key, int most, char (&text)[kValueTextSize]);
  int Choice(const toml::table& table, const char* key,
             std::initializer_list<std::pair<const char*, int>> choices, int otherwise);
  bool Field(const toml::table& table, const char* key, PageItem& item, ValueQuantity& quantity);
  void Unit(const toml::table& table, ValueQuantity quantity, std::string_view field,
            PageItem& item);
  // The divisor of the unit deg: pi, or 3.14 as the built-in heading has it.
  void Pi(const toml::table& table, PageItem& item);
  std::optional<PageItem> Item(const toml::table& table);
  void Box(const toml::table& table, PageItem& item, int height);
  void ValueOptions(const toml::table& table, std::string_view field, PageItem& item);
  void Page(const toml::node& node, PageLayout& layout);
  void Buttons(const toml::node& node, int pages, PageLayout& layout);

  PageFileText text_;
  // Also serves as a counter: Item compares its size before and after to learn whether the item is
  // sound.
  std::vector<PageFileError> errors_;
};

void Reader::CheckKeys(const toml::table& table, std::initializer_list<const char*> keys,
                       const std::string& what) {
  for (auto&& entry : table) {
    const toml::key& key = entry.first;
    const bool known =
        std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key.str() == k; });
    if (known) continue;
    std::string list;
    for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
    Error(key.source(),
          "unknown key " + Quoted(key.str()) + " in " + what + " (its keys: " + list + ")");
  }
}

std::optional<std::int64_t> Reader::Integer(const toml::table& table, const char* key,
                                            std::int64_t low, std::int64_t high,
                                            const char* range) {
  const toml::node* node = table.get(key);
  if (!node) return std::nullopt;
  // as_integer does not convert, so 5.0 is refused although its value is whole.
  const auto* integer = node->as_integer();
  if (!integer) {
    Error(node->source(), std::string(key) + " must be a whole number, not " + TypeName(*node));
    return std::nullopt;
  }
  const std::int64_t value = integer->get();
  // Both ends are allowed. The test runs on 64 bits, before callers narrow the value, so a huge
  // number is reported and not wrapped.
  if (value < low || value > high) {
    Error(node->source(), std::string(key) + " is " + std::to_string(value) + ", " + range + " (" +
                              std::to_string(low) + " to " + std::to_string(high) + ")");
    return std::nullopt;
  }
  return value;
}

std::optional<double> Reader::Number(const toml::table& table, const char* key) {
  const toml::node* node = table.get(key);
  if (!node) return std::nullopt;
  if (const auto* integer = node->as_integer()) return static_cast<double>(integer->get());
  const auto* number = node->as_floating_point();
  // TOML can write inf and nan, which have the floating-point type, so the type test alone would
  // let them through.
  if (!number || !std::isfinite(number->get())) {
    Error(node->source(), std::string(key) + " must be a number, not " +
                              (number ? std::string("infinite or not a number") : TypeName(*node)));
    return std::nullopt;
  }
  return number->get();
}

std::optional<std::string_view> Reader::String(const toml::table& table, const char* key) {
  const toml::node* node = table.get(key);
  if (!node) return std::nullopt;
  const auto* text = node->as_string();
  if (!text) {
    Error(node->source(), std::string(key) + " must be a text in quotes, not " + TypeName(*node));
    return std::nullopt;
  }
  return std::string_view(text->get());
}

bool Reader::DrawableText(const toml::node& node, std::string_view text, std::size_t most,
                          std::wstring& wide) {
  wide.clear();
  // Characters are checked before the count, so a text with both faults is reported once, for its
  // first undrawable character. After false, wide may hold the part before it.
  for (const char32_t point : CodePoints(text)) {
    if (!IsLcdFaceCharacter(point)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(point));
      Error(node.source(), "the text " + Quoted(text) + " has " + code +
                               ", which the LCD's face cannot draw (it draws the printable "
                               "characters of Latin-1)");
      return false;
    }
    wide.push_back(static_cast<wchar_t>(point));
  }
  // Counts characters, not UTF-8 bytes: U+00E9 is two bytes but takes one place.
  if (wide.size() > most) {
    Error(node.source(), "the text " + Quoted(text) + " has " + std::to_string(wide.size()) +
                             " characters; at most " + std::to_string(most) + " fit here");
    return false;
  }
  return true;
}

bool Reader::ValueText(const toml::table& table, const char* key, int most,
                       char (&text)[kValueTextSize]) {
  const std::optional<std::string_view> given = String(table, key);
  // An absent key is fine and leaves text as the caller had it, hence true. A value that is no
  // text was reported by String, hence false.
  if (!given) return table.get(key) == nullptr;
  std::wstring wide;
  if (!DrawableText(*table.get(key), *given, static_cast<std::size_t>(most), wide)) return false;
  // Latin-1 throughout, so each character is one byte, widened as it is drawn.
  std::size_t i = 0;
  for (; i < wide.size(); ++i) text[i] = static_cast<char>(wide[i]);
  // The longest text puts this zero at text[most], so most must be less than kValueTextSize.
  text[i] = '\0';
  return true;
}

int Reader::Choice(const toml::table& table, const char* key,
                   std::initializer_list<std::pair<const char*, int>> choices, int otherwise) {
  const std::optional<std::string_view> given = String(table, key);
  // An absent key, a wrong type and an unknown name all give otherwise, the last two after an
  // error, so callers store the result without a test.
  if (!given) return otherwise;
  std::string list;
  for (const auto& [name, value] : choices) {
    if (*given == name) return value;
    list += (list.empty() ? "" : ", ") + Quoted(name);
  }
  Error(table.get(key)->source(),
        std::string(key) + " is " + Quoted(*given) + "; it is one of " + list);
  return otherwise;
}

bool Reader::Field(const toml::table& table, const char* key, PageItem& item,
                   ValueQuantity& quantity) {
  const std::optional<std::string_view> name = String(table, key);
  if (!name) return false;
  for (const TelemetryField& field : kTelemetryFields) {
    if (*name != field.key) continue;
    // The datagram has this key, but as a text, so it gets its own message and not the one for an
    // unknown field.
    if (!field.number) {
      Error(table.get(key)->source(), Quoted(*name) +
                                          " is a text of the datagram; only its "
                                          "numbers can be shown");
      return false;
    }
    item.field = field.number;
    quantity = QuantityOf(*name);
    return true;
  }
  Error(table.get(key)->source(),
        "unknown field " + Quoted(*name) +
            ": a field is a number's key in the datagram "
            "(asl, agl, vvi, ias, hdg ... as docs/datagram.md lists them)");
  return false;
}

void Reader::Unit(const toml::table& table, ValueQuantity quantity, std::string_view field,
                  PageItem& item) {
  const std::string_view name = String(table, "unit").value_or("none");
  const ValueUnit* unit = FindValueUnit(name, quantity);
  if (!unit) {
    // Tries the name against the listed quantities only to word the error: a unit that fits one of
    // them is misplaced, one that fits none is unknown.
    bool elsewhere = false;
    for (ValueQuantity q :
         {ValueQuantity::kSpeed, ValueQuantity::kAltitude, ValueQuantity::kVerticalSpeed,
          ValueQuantity::kMass, ValueQuantity::kTemperature, ValueQuantity::kAngle,
          ValueQuantity::kPercent})
      elsewhere = elsewhere || FindValueUnit(name, q);
    Error(table.get("unit")->source(),
          (elsewhere ? "the unit " + Quoted(name) + " does not fit " + std::string(field) + ", " +
                           ValueQuantityName(quantity)
                     : "unknown unit " + Quoted(name)) +
              "; " + std::string(field) + " is shown in " + ValueUnitNames(quantity));
    return;
  }
  // Must come before Pi, which replaces only the divide of this conversion.
  item.rule.conversion = unit->conversion;
  if (name == "deg") {
    Pi(table, item);
  } else if (const toml::node* pi = table.get("pi")) {
    // Outside deg the number would have no effect, so it is reported and not silently dropped.
    Error(pi->source(), "pi is the divisor of the unit deg; this item is not in deg");
  }
}

void Reader::Pi(const toml::table& table, PageItem& item) {
  const std::optional<double> pi = Number(table, "pi");
  if (!pi) return;
  // Both ends count: 3, 3.14 and 3.2 pass, 3.3 is reported. The range also keeps the divisor away
  // from zero.
  if (*pi >= 3 && *pi <= 3.2) {
    item.rule.conversion.divide = *pi;
  } else {
    Error(table.get("pi")->source(), "pi is " + Written(*pi) + "; it lies between 3 and 3.2");
  }
}

void Reader::Box(const toml::table& table, PageItem& item, int height) {
  item.x = static_cast<int>(Integer(table, "x", 0, kLcdWidth - 1, "off the LCD").value_or(0));
  item.y = static_cast<int>(Integer(table, "y", 0, kLcdHeight - 1, "off the LCD").value_or(0));
  // Integer says nothing of an absent key and the fallback 0 would hide it, so this is what makes
  // x and y required.
  for (const char* key : {"x", "y"})
    if (!table.get(key)) Error(table.source(), std::string("the item has no ") + key);
  // Without a width the box runs from x to the LCD's right edge: x = 10 gives kLcdWidth - 10. As x
  // is at most kLcdWidth - 1, the result is at least 1.
  item.width = static_cast<int>(
      Integer(table, "width", 1, kLcdWidth, "not a width of the LCD").value_or(kLcdWidth - item.x));
  // Labels and values pass 0: they have no height key, and item.height keeps its default.
  if (height)
    item.height = static_cast<int>(
        Integer(table, "height", 1, kLcdHeight, "not a height of the LCD").value_or(height));
  item.size = Choice(table, "size", {{"small", 0}, {"medium", 1}, {"large", 2}}, 0);
  item.alignment = Choice(table, "align", {{"left", 0}, {"center", 1}, {"right", 2}}, 0);
}

void Reader::ValueOptions(const toml::table& table, std::string_view field, PageItem& item) {
  ValueRule& rule = item.rule;
  rule.decimals = static_cast<int>(
      Integer(table, "decimals", 0, kMaxValueDecimals, "not a count of decimals").value_or(0));
  rule.chars = static_cast<int>(
      Integer(table, "chars", 1, kMaxValueChars, "not a count of characters").value_or(5));
  // The results can be ignored: a refused text has recorded an error, and that makes Item drop the
  // whole item.
  ValueText(table, "invalid", kMaxValueChars, rule.invalidText);
  ValueText(table, "too-wide", kMaxValueChars, rule.tooWideText);
  ValueText(table, "warn", kMaxValueChars, rule.warnText);
  if (const std::optional<std::int64_t> below =
          Integer(table, "warn-below", INT32_MIN, INT32_MAX, "beyond 32 bits")) {
    // A flag apart from the number is needed, as any 32-bit value, 0 and negatives included, is a
    // possible limit.
    rule.warns = true;
    rule.warnBelow = static_cast<std::int32_t>(*below);
  }
  if (table.get("warn") && !table.get("warn-below"))
    Error(table.get("warn")->source(), "warn is shown below warn-below, which the item lacks");
  if (const toml::node* marker = table.get("ground-marker")) {
    char text[kValueTextSize] = "";
    // True with an empty text means the file wrote an empty marker. One that is too long or
    // undrawable was already reported and gets no second error here.
    if (ValueText(table, "ground-marker", 1, text) && text[0] == '\0')
      Error(marker->source(), "ground-marker is one character");
    if (field != "asl")
      Error(marker->source(),
            "ground-marker shows agl in place of asl when they differ; it "
            "needs value = \"asl\"");
    rule.groundMarker = text[0];
  }
}

std::optional<PageItem> Reader::Item(const toml::table& table) {
  const char* kind = nullptr;
  // The key's presence alone picks the kind; a wrong value under it is reported later, in the
  // branch of that kind.
  for (const char* k : kItemKinds) {
    if (!table.get(k)) continue;
    if (kind) {
      Error(table.source(), std::string("an item is one of label, value, bar and tape; this "
                                        "one has both ") +
                                kind + " and " + k);
      return std::nullopt;
    }
    kind = k;
  }
  if (!kind) {
    Error(table.source(), "an item needs one of label, value, bar or tape");
    return std::nullopt;
  }
  // Helpers need not pass a failure back: growth of the list by the end drops this item, while
  // errors of earlier items do not count against it.
  const std::size_t before = errors_.size();
  PageItem item;
  const std::string what = std::string("a ") + kind + " item";
  ValueQuantity quantity = ValueQuantity::kOther;
  if (std::strcmp(kind, "label") == 0) {
    CheckKeys(table, {"label", "x", "y", "width", "size", "align"}, what);
    Box(table, item, 0);
    if (const std::optional<std::string_view> text = String(table, "label"))
      DrawableText(*table.get("label"), *text, kLcdWidth, item.label);
  } else if (std::strcmp(kind, "value") == 0) {
    item.kind = PageItemKind::kValue;
    CheckKeys(table,
              {"value", "x", "y", "width", "size", "align", "unit", "pi", "decimals", "chars",
               "invalid", "too-wide", "ground-marker", "warn-below", "warn"},
              what);
    Box(table, item, 0);
    if (Field(table, "value", item, quantity)) {
      // Field has just accepted this key as a text, so the second look-up cannot come back empty.
      const std::string_view field = *String(table, "value");
      Unit(table, quantity, field, item);
      ValueOptions(table, field, item);
    }
  } else if (std::strcmp(kind, "bar") == 0) {
    item.kind = PageItemKind::kBar;
    CheckKeys(table, {"bar", "x", "y", "width", "height", "unit", "pi", "min", "max", "style"},
              what);
    Box(table, item, 5);
    if (Field(table, "bar", item, quantity)) Unit(table, quantity, *String(table, "bar"), item);
    const std::optional<double> low = Number(table, "min"), high = Number(table, "max");
    for (const char* key : {"min", "max"})
      if (!table.get(key)) Error(table.source(), std::string("the bar has no ") + key);
    // Equal limits leave a span of zero. Only equality is refused, so min may be greater than max.
    if (low && high && *low == *high) Error(table.get("max")->source(), "max equals min");
    // The fallbacks never reach a finished layout: a missing or refused limit has recorded an
    // error, so the item is dropped below.
    item.low = low.value_or(0);
    item.high = high.value_or(100);
    item.barStyle = Choice(table, "style", {{"filled", 1}, {"cursor", 0}, {"dotted-cursor", 2}}, 1);
  } else {
    item.kind = PageItemKind::kTape;
    CheckKeys(table, {"tape", "x", "y", "width", "height", "pi"}, what);
    Box(table, item, 20);
    if (Field(table, "tape", item, quantity)) {
      // kFieldQuantities lists only hdg, pit and bnk as angles, so no other field passes.
      if (quantity != ValueQuantity::kAngle) {
        Error(table.get("tape")->source(), "a heading tape shows an angle: hdg, pit or bnk");
      } else {
        // A tape has no unit key and is given deg outright, which relies on deg being a unit of
        // angles. Pi follows because it changes the divide just set.
        item.rule.conversion = FindValueUnit("deg", quantity)->conversion;
        Pi(table, item);
      }
    }
  }
  if (errors_.size() != before) return std::nullopt;
  return item;
}

void Reader::Page(const toml::node& node, PageLayout& layout) {
  const toml::table* table = node.as_table();
  if (!table) {
    Error(node.source(), "a page is a table ([[page]]), not " + TypeName(node));
    return;
  }
  CheckKeys(*table, {"items"}, "a page");
  PageItems items;
  if (const toml::node* list = table->get("items")) {
    const toml::array* array = list->as_array();
    if (!array) {
      Error(list->source(), "items must be a list of items, not " + TypeName(*list));
    } else if (array->size() > static_cast<std::size_t>(kMaxPageItems)) {
      Error(list->source(), "the page has " + std::to_string(array->size()) +
                                " items; a page holds at most " + std::to_string(kMaxPageItems));
    } else {
      for (const toml::node& entry : *array) {
        const toml::table* item = entry.as_table();
        if (!item) {
          Error(entry.source(), "an item is a table ({ label = ... }), not " + TypeName(entry));
        } else if (std::optional<PageItem> made = Item(*item)) {
          // A refused item is left out and the next one still checked. The gap is never seen,
          // because its error empties the layout in Read.
          items.push_back(std::move(*made));
        }
      }
    }
  }
  // A page without items is kept as an empty one, so it still holds its number for the buttons.
  layout.pages.push_back(std::move(items));
}

void Reader::Buttons(const toml::node& node, int pages, PageLayout& layout) {
  const toml::array* array = node.as_array();
  if (!array || array->size() > static_cast<std::size_t>(kSoftButtonCount)) {
    Error(node.source(), "buttons is a list of at most 4 page numbers, one for each soft button");
    return;
  }
  // Buttons past the list's end show no page: [0, 1] leaves the rest at -1. Without the key this
  // method does not run and the layout's own defaults stand.
  layout.buttons.fill(-1);
  for (std::size_t i = 0; i < array->size(); ++i) {
    const toml::node& entry = (*array)[i];
    const auto* page = entry.as_integer();
    // With three pages, -1, 0, 1 and 2 pass and 3 is refused. The test uses the 64-bit number,
    // before the cast below narrows it.
    if (!page || page->get() < -1 || page->get() >= pages) {
      const std::string given = page ? std::to_string(page->get()) : TypeName(entry);
      Error(entry.source(), "soft button " + std::to_string(i) + " is given " + given +
                                "; it shows a page by its number, 0 to " +
                                std::to_string(pages - 1) + ", or -1 for none");
      continue;
    }
    layout.buttons[i] = static_cast<int>(page->get());
  }
}

PageFileReading Reader::Read(std::string_view text) {
  PageFileReading reading;
  if (text.size() > kMaxPageFileBytes) {
    errors_.push_back({1, 1,
                       "the file has " + std::to_string(text.size()) +
                           " bytes; a page file holds at most " +
                           std::to_string(kMaxPageFileBytes)});
    reading.errors = std::move(errors_);
    return reading;
  }
  PageFileError unreadable;
  if (!text_.Make(text, unreadable)) {
    // Make already gives the file's own column, so this skips Error, which would translate it a
    // second time.
    errors_.push_back(unreadable);
    reading.errors = std::move(errors_);
    return reading;
  }
  toml::parse_result parsed = toml::parse(text_.Ascii());
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    // toml++ stops at its first syntax error, so a file with several shows them one reading at a
    // time.
    Error(error.source(), std::string(error.description()));
    reading.errors = std::move(errors_);
    return reading;
  }
  const toml::table& root = parsed.table();
  CheckKeys(root, {"page", "buttons"}, "the file");
  const toml::node* pages = root.get("page");
  // A lone [page] makes a table, not an array, and is answered like a file without any page.
  const toml::array* list = pages ? pages->as_array() : nullptr;
  if (!list || list->empty()) {
    errors_.push_back({1, 1, "the file has no page: each page begins with [[page]]"});
  } else if (list->size() > static_cast<std::size_t>(kMaxPages)) {
    Error(pages->source(), "the file has " + std::to_string(list->size()) +
                               " pages; a page file holds at most " + std::to_string(kMaxPages));
  } else {
    for (const toml::node& page : *list) Page(page, reading.layout);
    // Button numbers are checked against the page count, so this waits until the count is known to
    // be within bounds.
    if (const toml::node* buttons = root.get("buttons"))
      Buttons(*buttons, static_cast<int>(list->size()), reading.layout);
  }
  // Errors were found in the order of the checks, not of the file. Stability keeps those at one
  // place as found: an item lacking x and y has both errors at its table's start, x first.
  std::stable_sort(errors_.begin(), errors_.end(), [](const auto& a, const auto& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  reading.errors = std::move(errors_);
  // Faulty items were skipped and some values are fallbacks, so a partial layout must not leave
  // here.
  if (!reading.errors.empty()) reading.layout = PageLayout{};
  return reading;
}

}  // namespace

// A fresh Reader for each call keeps errors and columns of one text out of the next.
PageFileReading ReadPageFile(std::string_view text) { return Reader().Read(text); }

std::string DescribePageFileError(std::string_view name, const PageFileError& error) {
  std::string line(name);
  if (error.line > 0) line += ":" + std::to_string(error.line) + ":" + std::to_string(error.column);
  return line + ": " + error.message;
}

// The gaps are control characters: below 0x20, 0x7F, and 0x80 to 0x9F. ValueText counts on nothing
// above 0xFF passing, as it stores each character in one byte.
bool IsLcdFaceCharacter(char32_t character) {
  return (character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF);
}
