#pragma once
// The "Comment / directive / scripts" field of the properties dialogs. The edit shows line
// breaks; the stored text ends lines with carriage return and line feed, which is what ends a
// script comment. A text that was not touched is stored exactly as it was loaded, and a text
// longer than the record can hold is refused with a message instead of being cut.
#include <QString>

#include <optional>
#include <string>

class QPlainTextEdit;
class QWidget;

class TScriptField {
public:
    static void fill(QPlainTextEdit* edit, const std::string& script);
    // The script to store, or nothing after the message (the focus is then on the edit).
    static std::optional<std::string> take(const QPlainTextEdit* edit, const std::string& original,
                                           std::size_t maxLength, QWidget* dialog);
    static QString toEditText(const std::string& script);
    static std::string fromEditText(const QString& text);
};
