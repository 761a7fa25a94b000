/*
 * Takes the tick from the installed source, otherwise from Windows.
 */
#include "controls/LcdTickCount.h"

namespace {
LcdTickSource g_source = nullptr;
}

DWORD LcdGetTickCount() { return g_source ? g_source() : GetTickCount(); }

void LcdSetTickSource(LcdTickSource source) { g_source = source; }
