/*
 * Answers message boxes without a user: yes/no questions silently get no, other texts go to
 * standard error, and stop-icon texts are also kept.
 */
#include "TConsoleInteraction.h"

#include "platform/WinTypes.h"

#include <cstdio>

int TConsoleInteraction::messageBox(QWidget*, const QString& text, const QString&, unsigned style)
{
    const unsigned buttons = style & 0x0F;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
        return IDNO;
    if ((style & 0xF0) == MB_ICONSTOP)
        lastError_ = text;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
}
