/*
 * Millisecond tick count taken from the monotonic clock, cut to a DWORD, and a sleep that blocks
 * just the calling thread.
 */
#pragma once
// Tick count and sleep for the engine.
#include "platform/WinTypes.h"

#include <chrono>
#include <thread>

inline DWORD GetTickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
