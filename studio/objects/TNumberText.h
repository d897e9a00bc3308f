#pragma once
// Number texts with the user's regional separators (QLocale's default locale). Digits come from
// std::to_chars, which ignores the C library's locale.
#include <QString>

class TNumberText {
public:
    // Rounded to `significant` digits (limited to 2..18), trailing zeros removed; plain notation
    // for decimal exponents -4 .. significant - 1, otherwise "1.5E20" / "1E-5".
    static QString general(double x, int significant);
    // Exactly `decimals` digits after the separator, optionally with thousands separators; more
    // than 18 integer digits give general(x, 18).
    static QString fixed(double x, int decimals, bool groups = false);
    // `decimals` digits after the separator, exponent with sign and at least two digits.
    static QString exponent(double x, int decimals);
    // Fixed with `decimals` digits, the value first rounded to `significant` digits; general
    // notation when it has more integer digits than that.
    static QString fixedSignificant(double x, int decimals, int significant);
    // A number typed in the user's notation; nothing for other text or an infinite result.
    static bool parse(const QString& text, double& value);
    static QString decimalPoint();
};
