#pragma once
#include <QLocale>

// Switches the default locale for one test and restores it afterwards.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) : previous_(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleGuard() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};
