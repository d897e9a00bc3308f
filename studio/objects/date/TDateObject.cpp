/*
 * Supplies what a clock text object needs to show a date: the text for a given moment, the kind
 * name, the dialog variant and the factory for snapshots.
 */
#include "studio/objects/date/TDateObject.h"

#include "studio/objects/text/TTextWndDlg.h"

TDateObject::TDateObject(TPanelPage* page) : TClockObject(page) {}

TDateObject::TDateObject(TPanelPage* page, int x, int y) : TClockObject(page, "date", x, y)
{
    // Virtual calls made while the base constructor runs do not reach this class's overrides, so
    // the text is updated here.
    updateText();
}

TDateObject::TDateObject(TPanelStream& stream, TPanelPage* page) : TClockObject(stream, page)
{
    updateText();
}

std::string TDateObject::dateText(const QDate& date)
{
    // The year keeps its last two digits: 7 March 2024 gives "24-03-07".
    return QString::asprintf("%02d-%02d-%02d", date.year() % 100, date.month(), date.day())
        .toStdString();
}

std::string TDateObject::clockText(const QDateTime& now)
{
    return dateText(now.date());
}

const char* TDateObject::kindName() const
{
    return "Date";
}

int TDateObject::dialogVariant() const
{
    return TTextWndDlg::DateKind;
}

TTextSnapshot::Factory TDateObject::factory() const
{
    return [](TPanelPage* page) -> TTextObject* { return new TDateObject(page); };
}
