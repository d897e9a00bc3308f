#pragma once
// The local time of day as "hh:mm:ss"; scripts read the seconds since midnight as intValue.
#include "studio/objects/text/TClockObject.h"

class TTimeObject : public TClockObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 331;

    // A new Time named "time", 100 x 20 pixels.
    TTimeObject(TPanelPage* page, int x, int y);
    TTimeObject(TPanelStream& stream, TPanelPage* page);

    static std::string timeText(const QTime& time);
    int secondsSinceMidnight() const { return seconds_; }
    const char* kindName() const override;
    int scriptPropertyRead(int code) override;

protected:
    std::string clockText(const QDateTime& now) override;
    const char* sample() const override { return "00:00:00 "; }
    int dialogVariant() const override;
    TTextSnapshot::Factory factory() const override;

private:
    explicit TTimeObject(TPanelPage* page);
    int seconds_ = 0;
};
