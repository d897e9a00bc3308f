/*
 * Moves script text between its stored Latin-1 form and a plain text edit, converting line ends on
 * the way. Filling comes first; take later compares the edit with the original to decide whether
 * anything has to be converted at all.
 */
#include "studio/objects/TScriptField.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"

#include <QPlainTextEdit>

QString TScriptField::toEditText(const std::string& script)
{
    // The explicit length keeps text that follows an embedded zero byte.
    return QString::fromLatin1(script.c_str(), qsizetype(script.size()));
}

std::string TScriptField::fromEditText(const QString& text)
{
    QString script = text;
    // Expects bare line feeds, as toPlainText delivers them; text that already has carriage
    // returns would get a second one.
    script.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return script.toLatin1().toStdString();
}

void TScriptField::fill(QPlainTextEdit* edit, const std::string& script)
{
    edit->setPlainText(toEditText(script));
}

std::optional<std::string> TScriptField::take(const QPlainTextEdit* edit, const std::string& original,
                                              std::size_t maxLength, QWidget* dialog)
{
    // The edit turns every line end into one line break; an untouched text keeps its own.
    const QString shown = edit->toPlainText();
    // The original goes through a second edit so that both sides have had the same line-end
    // treatment before they are compared.
    QPlainTextEdit probe;
    probe.setPlainText(toEditText(original));
    if (shown == probe.toPlainText())
        return original;
    const std::string script = fromEditText(shown);
    if (script.size() > maxLength) {
        TInteraction::current().messageBox(
            dialog,
            QStringLiteral("The script holds %1 characters; at most %2 can be stored (a line break counts as 2).")
                .arg(script.size())
                .arg(maxLength),
            QString::fromLatin1(TInteraction::programName), MB_OK | MB_ICONSTOP);
        // setFocus is not a const method, so the cast is needed although the text is left
        // unchanged.
        const_cast<QPlainTextEdit*>(edit)->setFocus();
        return std::nullopt;
    }
    return script;
}
