// The program's command line as UTF-8 words, whatever the system's code page.
#pragma once

#include <string>
#include <vector>

// main's arguments as UTF-8: on Windows read again from the wide command line, since argv holds
// them in the ANSI code page, which cannot hold every letter of a file's name.
std::vector<std::string> CommandLineWords(int argc, char** argv);
