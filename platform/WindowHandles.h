#pragma once
// Process-wide table of window handles. The host hands out a handle with a sink attached; a
// message posted to it from any thread is delivered through the sink (which should only queue,
// for example into the host's event loop). A handle that is gone makes the post fail.
#include "platform/WinTypes.h"

#include <functional>

using WindowSink = std::function<void(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

class WindowHandles {
public:
    // A new handle, never equal to one given out before.
    static HWND create(WindowSink sink);
    // After this returns no delivery to the handle is running or will start.
    static void destroy(HWND window);
    static bool isAlive(HWND window);
    static bool post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// FALSE when the handle is unknown or destroyed.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
