// The telemetry sender as a whole: options in, datagrams out at the chosen rate, an exit code.
#pragma once

// Runs the sender with a command line; returns 0 when done, 1 when sending fails and 2 for a
// bad option, a bad value or an unreadable file, each with a message on standard error.
int SenderMain(int argc, const char* const* argv);
