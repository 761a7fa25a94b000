// Text that applets choose (their names), made safe to stand on one line of the emulator's output.
#pragma once

#include <string>

// text in double quotes, with quotes and backslashes escaped by a backslash and every control
// character written with controlFormat, a printf format for one unsigned byte (for example
// "\\x%02x", or "\\u%04x" for JSON).
std::string QuotedText(const std::string& text, const char* controlFormat);
