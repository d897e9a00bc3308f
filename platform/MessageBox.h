#pragma once
// Message boxes go through a handler the host installs (the studio shows a dialog, tests record
// the text); without one the text goes to standard error.
#include "platform/WinTypes.h"

#include <functional>

using MessageBoxHandler = std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)>;

// Installs handler for the whole process; an empty handler restores the standard-error default.
void SetMessageBoxHandler(MessageBoxHandler handler);
// Returns the handler's answer; the default answers with the first button (IDOK or IDYES), which
// is what a confirmed box gives.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
