/*
 * Specialises the clock text object for dates: clockText turns the current moment into text
 * through the static dateText, which can also be used without an object. The private constructor
 * serves factory, which creates objects from only a page.
 */
#pragma once
// Today's date as "yy-mm-dd".
#include "studio/objects/text/TClockObject.h"

class TDateObject : public TClockObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 332;

    // A new Date named "date", 100 x 20 pixels.
    TDateObject(TPanelPage* page, int x, int y);
    TDateObject(TPanelStream& stream, TPanelPage* page);

    static std::string dateText(const QDate& date);
    const char* kindName() const override;

protected:
    std::string clockText(const QDateTime& now) override;
    const char* sample() const override { return "00-00-00 "; }
    int dialogVariant() const override;
    TTextSnapshot::Factory factory() const override;

private:
    explicit TDateObject(TPanelPage* page);
};
