// The check a pilot runs on a page file before a flight: every error, or that it is good.
#pragma once

#include <string>

constexpr int kPageFileGood = 0;
constexpr int kPageFileBad = 1;

// Reads the file (UTF-8 path) as the applet would and writes the report: one line for each
// error, "path:line:column: message", or one line saying how many pages it has. Returns
// kPageFileGood or kPageFileBad.
int CheckPageFile(const std::string& path, std::string& report);
