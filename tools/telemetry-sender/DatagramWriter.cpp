// Writing of datagrams: the fields in the decoder's order, numbers in fixed notation.
#include "tools/telemetry-sender/DatagramWriter.h"

#include <charconv>

#include "app/DecodeDatagram.h"

std::string WriteDatagram(const TelemetryRecord& record) {
  std::string text = "src=export.lua;";
  for (int i = 0; i < kTelemetryFieldCount; ++i) {
    const TelemetryField& field = kTelemetryFields[i];
    if (i > 0) text += ';';
    text += field.key;
    text += '=';
    if (field.number) {
      // Room for the largest float in fixed notation; to_chars ignores the locale, as the
      // decoder does.
      char number[64];
      double value = record.*field.number;
      std::to_chars_result result =
          std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 6);
      text.append(number, result.ptr);
    } else {
      text += record.*field.text;
    }
  }
  text += '\n';
  return text;
}
