/*
 * Converts between raw 16-bit register values and physical values on a straight line, and stores
 * the scaling in a panel stream. Both directions get their end points from bounds, so a change
 * there affects display and entry alike. Rendering also leaves two rounded results in the object,
 * which reg hands out afterwards; a new reading or an assignment clears them. Editing runs a modal
 * dialog that changes this same object.
 */
#include "studio/objects/TPhysScaling.h"

#include "studio/document/TPanelStream.h"
#include "studio/objects/TNumberText.h"
#include "studio/objects/TPhysDlg.h"

#include <algorithm>
#include <cmath>

TPhysScaling::TPhysScaling(const TPhysScaling& other)
{
    *this = other;
}

TPhysScaling& TPhysScaling::operator=(const TPhysScaling& other)
{
    twosComplement = other.twosComplement;
    reserved = other.reserved;
    minimum = other.minimum;
    maximum = other.maximum;
    decimals = other.decimals;
    unit = other.unit;
    reservedWord = other.reservedWord;
    unitOffered = other.unitOffered;
    // The registers describe the last value this object rendered, so a copy must not take them
    // over.
    r0_ = 0;
    r1_ = 0;
    return *this;
}

void TPhysScaling::readRecord(TPanelStream& s)
{
    // Only bit 0 of this word counts, and writeRecord puts back just 0 or 1. The field order and
    // widths below must match writeRecord.
    twosComplement = (s.readU32() & 1) != 0;
    reserved = s.readU8();
    minimum = s.readI16();
    maximum = s.readI16();
    decimals = s.readU16();
    unit = s.readCountedString();
    if (unit.size() > maxUnit)
        unit.resize(maxUnit);
    reservedWord = s.readU32();
    r0_ = 0;
    r1_ = 0;
}

void TPhysScaling::writeRecord(TPanelStream& s) const
{
    s.writeU32(twosComplement ? 1 : 0);
    s.writeU8(reserved);
    s.writeI16(minimum);
    s.writeI16(maximum);
    s.writeU16(decimals);
    s.writeCountedString(unit);
    s.writeU32(reservedWord);
}

std::unique_ptr<TPhysScaling> TPhysScaling::readEntry(TPanelStream& s)
{
    // Null stands for an empty entry as well as for a failure, so the caller has to look at the
    // stream state to tell them apart.
    std::uint16_t t = s.readU16();
    if (!s.good() || t == 0)
        return nullptr;
    if (t != tag) {
        s.fail(TPanelStream::statusReadFailed);
        return nullptr;
    }
    auto phys = std::make_unique<TPhysScaling>();
    phys->readRecord(s);
    if (!s.good())
        return nullptr;
    return phys;
}

void TPhysScaling::writeEntry(TPanelStream& s, const TPhysScaling* phys)
{
    if (!phys) {
        s.writeU16(0);
        return;
    }
    s.writeU16(tag);
    phys->writeRecord(s);
}

// Whole-number limits cannot express a step of exactly 0.1 or 0.01, so four known ranges are
// widened or narrowed to their exact ends. Unsigned 0 to 6553 becomes 0 to 6553.5, and 6553.5 /
// 65535 is 0.1 per raw step, so raw 1234 shows as 123.4.
void TPhysScaling::bounds(double& low, double& high) const
{
    low = minimum;
    high = maximum;
    if (!twosComplement) {
        if (minimum == 0 && maximum == 6553)
            high = 6553.5;
        else if (minimum == 0 && maximum == 655)
            high = 655.35;
    } else if (minimum == -3277 && maximum == 3277) {
        low = -3276.8;
        high = 3276.7;
    } else if (minimum == -328 && maximum == 328) {
        low = -327.68;
        high = 327.67;
    }
}

double TPhysScaling::physical(std::int32_t raw) const
{
    double low, high;
    bounds(low, high);
    if (!twosComplement)
        return (high - low) * raw / 65535.0 + low;
    // Signed scaling is centred on raw 0. With -3277 to 3277 the middle is 0, and raw 65535 is
    // first turned into -1, which gives -0.1.
    const int middle = (int(minimum) + int(maximum)) / 2;
    const std::int32_t v = raw > 32767 ? raw - 65536 : raw;
    return middle + (high - low) * v / 65535.0;
}

QString TPhysScaling::render(bool withUnit, std::int32_t raw)
{
    const double phys = physical(raw);
    // The dialog allows 0..3 decimals; a hand-made file must not ask for absurd precision.
    const int d = std::min<int>(decimals, 15);
    QString text = TNumberText::fixedSignificant(phys, d, d + 4);
    if (withUnit && !unit.empty())
        text += QLatin1Char(' ') + QString::fromLatin1(unit.c_str());
    // R0 and R1 hold the value before any text rounding: 12.34 leaves 12 and 123.
    r0_ = static_cast<std::int32_t>(std::lround(phys));
    r1_ = static_cast<std::int32_t>(std::lround(phys * 10));
    return text;
}

// Takes the longer of the two limits, so a minus sign counts. Limits -100 and 100 with two
// decimals and unit "bar" give " -100.00 bar".
QString TPhysScaling::sample() const
{
    QString low = QStringLiteral(" %1").arg(minimum);
    QString high = QStringLiteral(" %1").arg(maximum);
    QString text = high.size() > low.size() ? high : low;
    if (decimals >= 1 && decimals <= 4)
        text += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    if (!unit.empty())
        text += QLatin1Char(' ') + QString::fromLatin1(unit.c_str());
    return text;
}

std::int32_t TPhysScaling::reg(int k) const
{
    if (k == 0)
        return r0_;
    if (k == 1)
        return r1_;
    return 0;
}

bool TPhysScaling::parse(const QString& text, std::int32_t& raw) const
{
    double typed = 0;
    if (!TNumberText::parse(text, typed))
        return false;
    const float x = static_cast<float>(typed);
    // The limits may be stored in descending order, hence min and max here.
    if (x < std::min(minimum, maximum) || x > std::max(minimum, maximum))
        return false;
    double low, high;
    bounds(low, high);
    // A range of zero width maps nothing back (only a hand-made file holds one).
    if (high == low)
        return false;
    if (!twosComplement) {
        // With limits 0 and 100, typing 50 gives 32767.5, which rounds to 32768.
        const float r = static_cast<float>((x - static_cast<float>(low)) * 65535.0f /
                                           static_cast<float>(high - low));
        raw = static_cast<std::int32_t>(std::lround(r));
    } else {
        // The result is a signed offset from the middle: with limits 0 and 100, typing 25 gives
        // -16384.
        const int middle = (int(minimum) + int(maximum)) / 2;
        const float r = static_cast<float>((x - middle) * 65536.0f / static_cast<float>(high - low));
        raw = static_cast<std::int32_t>(std::trunc(r));
    }
    return true;
}

bool TPhysScaling::edit(bool offerUnit, QWidget* parent)
{
    // Must be set before the dialog is built, because its constructor reads the flag to enable or
    // disable the unit field.
    unitOffered = offerUnit;
    TPhysDlg dlg(*this, parent);
    return dlg.exec() == QDialog::Accepted;
}
