#pragma once
// Millisecond tick and sleep, as the server's threads count time.
#include "platform/WinTypes.h"

// Milliseconds of a monotonic clock; wraps after about 49.7 days, so compare by subtraction.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
