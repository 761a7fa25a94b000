// Where the emulator's messages reach its user: the console it was started from, and on Windows a
// message box for a start that fails, since a program started by a double-click has no console.
#pragma once

#include <cstdio>
#include <string>

// Gives the program the console of the command prompt that started it, where its standard
// output or error lead nowhere: on Windows the emulator is a program of the GUI subsystem, so
// that a double-click opens its window without an empty console, and such a program starts with
// none. Output that leads somewhere already (a file, a pipe, a terminal) stays there. Call it
// first.
void AttachParentConsole();

// Whether standard output shows the terminal QR code (block characters, and escape sequences for
// its colours): a file, a pipe or a terminal takes it as it is; a Windows console only when it
// understands the escape sequences (Windows 10 and later), which this turns on.
bool StandardOutputShowsQrCode();

// Writes a line of UTF-8 and its end to stream: into a Windows console as the characters they
// are, whatever the console's code page; anywhere else as the bytes they are. Every line that may
// hold more than ASCII (a path, the QR code) goes through it.
void PrintLine(std::FILE* stream, const std::string& line);

// Tells a user who may have no console to read (the program double-clicked) why it does not
// start, in a message box titled title, and waits until it is closed: on Windows, when standard
// error is a console, the null device or nothing; not when it goes into a file or a pipe, which
// a script reads. Nothing where there are no message boxes (the terminal has the message).
void ShowStartFailure(const std::string& title, const std::string& message);
