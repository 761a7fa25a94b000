// UTF-8, the emulator's text everywhere, to and from the UTF-16 of Windows' wide calls.
#pragma once

#include <string>

// Bytes that are no UTF-8 become U+FFFD.
std::wstring WideFromUtf8(const std::string& utf8);
// A null-terminated wide text; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* wide);
