#pragma once
// A number typed into a dialog field. An integer is read whole (blanks around it, an optional
// sign, decimal digits) and only within the range its field can hold, so no text wraps into
// another value or overflows a later computation; a refused field says which numbers it takes.
// Decimal numbers are shown and read in the user's locale, without group separators.
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

class TNumberField {
public:
    // The integer the text gives when it lies in min..max; nothing for anything else.
    static std::optional<long long> parse(const QString& text, long long min, long long max);
    // The text is written as an integer, whatever its size.
    static bool isInteger(const QString& text);
    // "Enter a number from min to max."
    static QString rangeMessage(long long min, long long max);

    // The field's number, or nothing after the refusal (the range message unless another is
    // given). With whenEmpty an empty field is no refusal and gives that value.
    static std::optional<int> take(QLineEdit* edit, int min, int max, QWidget* dialog,
                                   const QString& message = {}, std::optional<int> whenEmpty = {});
    // The stop message with the program's name as caption; the field gets the focus and its
    // text is selected.
    static void refuse(QWidget* field, QWidget* dialog, const QString& message);

    static QString decimalText(double value, int significantDigits);
    static std::optional<double> parseDecimal(const QString& text);
};
