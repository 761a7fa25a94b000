// The one place the framework reads the millisecond tick counter, so that tests can set the time.
#pragma once

#include <windows.h>

// GetTickCount(), or the test's clock while one is installed.
DWORD LcdGetTickCount();

using LcdTickSource = DWORD (*)();
// Installs a clock in place of GetTickCount; null restores it.
void LcdSetTickSource(LcdTickSource source);
