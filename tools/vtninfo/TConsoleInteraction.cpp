#include "TConsoleInteraction.h"

#include "platform/WinTypes.h"

#include <cstdio>

int TConsoleInteraction::messageBox(QWidget*, const QString& text, const QString&, unsigned style)
{
    report(text);
    const unsigned buttons = style & 0x0F;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
        return IDNO;
    return buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
}

void TConsoleInteraction::setFile(const std::string& file, const std::string& cause)
{
    file_ = file;
    cause_ = cause;
}

void TConsoleInteraction::report(const QString& text) const
{
    // A message box may break its text into lines; a terminal reader wants one line per message.
    QString line = text.simplified();
    if (!cause_.empty())
        line += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(cause_.c_str()));
    const std::string subject = file_.empty() ? std::string() : file_ + ": ";
    std::fprintf(stderr, "%s: %s%s\n", tool_.c_str(), subject.c_str(), line.toLocal8Bit().constData());
}
