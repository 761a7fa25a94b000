// Fuzzes the page-file reader on any bytes: it either reports errors and keeps no layout, or gives
// a layout within every bound, whose values format within their buffers for any number.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/DecodeDatagram.h"
#include "app/PageFileReader.h"
#include "lcdsvc/DeviceBitmap.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckItem(const PageItem& item, const TelemetryRecord& record) {
  Check(item.x >= 0 && item.x < kLcdWidth && item.y >= 0 && item.y < kLcdHeight);
  Check(item.width >= 1 && item.width <= kLcdWidth);
  if (item.kind == PageItemKind::kLabel) {
    for (wchar_t c : item.label) Check(IsLcdFaceCharacter(static_cast<char32_t>(c)));
    return;
  }
  Check(item.field != nullptr);
  if (item.kind == PageItemKind::kValue) {
    ValueText text;
    std::memset(text, '#', sizeof text);
    FormatPageValue(item, record, text);
    Check(std::memchr(text, '\0', sizeof text) != nullptr);
  } else if (item.kind == PageItemKind::kBar) {
    const float position = PageBarPosition(item, record);
    Check(position >= 0.0f && position <= 100.0f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PageFileReading reading =
      ReadPageFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reading.errors.empty()) {
    Check(reading.layout.pages.empty());
    for (const PageFileError& error : reading.errors) Check(!error.message.empty());
    return 0;
  }
  Check(!reading.layout.pages.empty() && reading.layout.pages.size() <= kMaxPages);
  // The input's own bytes as the record's numbers, so that values meet odd floats too.
  TelemetryRecord record;
  size_t at = 0;
  for (const TelemetryField& field : kTelemetryFields) {
    if (!field.number || at + sizeof(float) > size) continue;
    std::memcpy(&(record.*field.number), data + at, sizeof(float));
    at += sizeof(float);
  }
  for (const PageItems& items : reading.layout.pages) {
    Check(items.size() <= static_cast<size_t>(kMaxPageItems));
    for (const PageItem& item : items) CheckItem(item, record);
  }
  return 0;
}
