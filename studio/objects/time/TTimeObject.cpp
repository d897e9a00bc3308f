/*
 * Supplies the time-of-day text of a clock object and keeps the matching number of seconds for
 * scripts.
 */
#include "studio/objects/time/TTimeObject.h"

#include "studio/objects/text/TTextWndDlg.h"
#include "studio/script/TScriptSymbol.h"

TTimeObject::TTimeObject(TPanelPage* page) : TClockObject(page) {}

TTimeObject::TTimeObject(TPanelPage* page, int x, int y) : TClockObject(page, "time", x, y)
{
    fields_.text = "00:00:00";
    updateText();
}

TTimeObject::TTimeObject(TPanelStream& stream, TPanelPage* page) : TClockObject(stream, page)
{
    fields_.text = "00:00:00";
    updateText();
}

std::string TTimeObject::timeText(const QTime& time)
{
    return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second())
        .toStdString();
}

// Text and seconds come from the same reading of now, so they agree: 01:02:03 gives 3600 + 120 + 3
// = 3723.
std::string TTimeObject::clockText(const QDateTime& now)
{
    const QTime time = now.time();
    seconds_ = time.hour() * 3600 + time.minute() * 60 + time.second();
    return timeText(time);
}

const char* TTimeObject::kindName() const
{
    return "Time";
}

int TTimeObject::scriptPropertyRead(int code)
{
    if (code == keyword_intValue)
        return seconds_;
    return TClockObject::scriptPropertyRead(code);
}

int TTimeObject::dialogVariant() const
{
    return TTextWndDlg::TimeKind;
}

TTextSnapshot::Factory TTimeObject::factory() const
{
    // The lambda may call the private constructor because it is written inside a member function.
    return [](TPanelPage* page) -> TTextObject* { return new TTimeObject(page); };
}
