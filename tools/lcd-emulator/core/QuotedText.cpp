// Quoting of applet-chosen text for the control interface and the web view.
#include "tools/lcd-emulator/core/QuotedText.h"

#include <cstdio>

std::string QuotedText(const std::string& text, const char* controlFormat) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, controlFormat, c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
