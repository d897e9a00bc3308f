/*
 * Passes each message box to the installed handler, or prints it and gives the confirming answer
 * when there is none.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex handlerLock;
MessageBoxHandler installed;

int answerOnStandardError(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    // The low four bits of type select the buttons.
    const UINT buttons = type & 0x0F;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}
} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard guard(handlerLock);
    installed = std::move(handler);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    MessageBoxHandler handler;
    {
        // The handler is copied and called unlocked, so it may open another box or replace itself.
        std::lock_guard guard(handlerLock);
        handler = installed;
    }
    return handler ? handler(owner, text, caption, type) : answerOnStandardError(owner, text, caption, type);
}
