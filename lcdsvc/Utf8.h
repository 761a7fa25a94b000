// UTF-8 for display names: from wide strings of either width, and checking what a peer sent.
#pragma once

#include <cstddef>
#include <string>

// UTF-16 with surrogate pairs; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);
// UTF-32; a value that is no Unicode scalar value becomes U+FFFD.
std::string Utf32ToUtf8(const char32_t* text);
// wchar_t is UTF-16 on Windows and UTF-32 elsewhere.
std::string WideToUtf8(const wchar_t* text);

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF) without NUL.
bool IsValidUtf8(const char* text, size_t size);
