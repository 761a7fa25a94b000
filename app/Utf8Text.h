// UTF-8 text, as the command line and the page files carry it, to and from Windows' UTF-16.
#pragma once

#include <string>

std::wstring WidenUtf8(const std::string& text);
std::string NarrowToUtf8(const std::wstring& text);
