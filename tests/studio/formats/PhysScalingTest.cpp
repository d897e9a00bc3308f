/*
 * Checks the conversion between raw 16-bit values and physical values with bounds, decimals and a
 * unit, then its storage in a stream and its editing in a dialog. Rendering also fills registers
 * that are read separately, so those checks depend on a render call coming first. Parsing goes the
 * other way and reports refusal through its return value. The dialog tests check that refused
 * input leaves the scaling as it was.
 */
#include "LocaleGuard.h"

#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TPhysDlg.h"
#include "studio/objects/TPhysScaling.h"

#include "ui_physDlg.h"

#include <gtest/gtest.h>

namespace {

// Fields not set here keep their defaults, so the dialog does not offer the unit unless a test
// asks for it.
TPhysScaling scaling(std::int16_t low, std::int16_t high, std::uint16_t decimals, bool twos,
                     const char* unit = "")
{
    TPhysScaling p;
    p.minimum = low;
    p.maximum = high;
    p.decimals = decimals;
    p.twosComplement = twos;
    p.unit = unit;
    return p;
}

TEST(PhysScaling, RenderRanges)
{
    struct Case {
        TPhysScaling phys;
        std::int32_t raw;
        const char* expected;
    };
    // Raw 0 to 65535 normally spans minimum to maximum; with two's complement the span starts at
    // -32768, so raw 0 lies mid-range and -100..200 gives 50. Bounds such as 0..6553 with one
    // decimal make the raw value a plain count of tenths: 65535 gives 6553.5, beyond the maximum.
    // Other large results keep four significant digits: 50000 / 65535 * 30000 is about 22888.5 and
    // prints as 2.289E4.
    Case cases[] = {
        {TPhysScaling(), 0, "0"},
        {TPhysScaling(), 65535, "100"},
        {TPhysScaling(), 32768, "50"},
        {scaling(0, 6553, 1, false), 65535, "6553.5"},
        {scaling(0, 655, 2, false), 65535, "655.35"},
        {scaling(-3277, 3277, 1, true), 0xFFFF, "-0.1"},
        {scaling(-3277, 3277, 1, true), 0x8000, "-3276.8"},
        {scaling(-3277, 3277, 1, true), 0x7FFF, "3276.7"},
        {scaling(-328, 328, 2, true), 0x8000, "-327.68"},
        {scaling(-328, 328, 2, true), 0x7FFF, "327.67"},
        {scaling(-100, 200, 0, true), 0, "50"},
        {scaling(0, 30000, 0, false), 50000, "2.289E4"},
        {scaling(0, 9999, 0, false), 65535, "9999"},
        {scaling(0, 32000, 0, false), 48040, "2.346E4"},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.phys.render(false, c.raw).toStdString(), c.expected)
            << c.phys.minimum << ".." << c.phys.maximum << " raw " << c.raw;
}

TEST(PhysScaling, UnitAndRegisters)
{
    TPhysScaling p;
    p.unit = "%";
    EXPECT_EQ(p.render(true, 32768), "50 %");
    EXPECT_EQ(p.render(false, 32768), "50");
    // Register 0 holds the rendered value rounded to a whole number and register 1 holds ten times
    // the value, so 50 gives 50 and 500.
    EXPECT_EQ(p.reg(0), 50);
    EXPECT_EQ(p.reg(1), 500);
    EXPECT_EQ(p.reg(2), 0);

    TPhysScaling big = scaling(0, 6553, 1, false);
    big.render(false, 65535);
    EXPECT_EQ(big.reg(1), 65535);
    EXPECT_EQ(big.reg(0), 6554);  // 6553.5 rounds away from zero
    TPhysScaling negative = scaling(-3277, 3277, 1, true);
    negative.render(false, 0xFFFF - 4);  // -0.5
    EXPECT_EQ(negative.reg(0), -1);
    EXPECT_EQ(negative.reg(1), -5);

    // A copy takes the settings but not the registers, which read 0 until the copy itself renders.
    TPhysScaling copy(big);
    EXPECT_EQ(copy.reg(1), 0);
    EXPECT_EQ(copy.maximum, 6553);
}

TEST(PhysScaling, Parse)
{
    std::int32_t raw = 0;
    const TPhysScaling big = scaling(0, 6553, 1, false);
    // The bounds limit what can be typed, so 6553.5 is refused above 6553 although rendering can
    // produce it.
    EXPECT_FALSE(big.parse("6553.5", raw));
    ASSERT_TRUE(big.parse("6553", raw));
    EXPECT_EQ(raw, 65530);
    ASSERT_TRUE(TPhysScaling().parse("50", raw));
    EXPECT_EQ(raw, 32768);  // 32767.5 rounds up
    EXPECT_FALSE(TPhysScaling().parse("-1", raw));
    EXPECT_FALSE(TPhysScaling().parse("x", raw));
    const TPhysScaling twos = scaling(-3277, 3277, 1, true);
    ASSERT_TRUE(twos.parse("-0.1", raw));
    // Parsing returns a two's complement raw value with its sign, -1, whereas the render cases
    // pass the same value as 0xFFFF.
    EXPECT_EQ(raw, -1);
    ASSERT_TRUE(twos.parse("-3276.8", raw));
    EXPECT_EQ(raw, -32768);
    // Reversed bounds are accepted in either order.
    ASSERT_TRUE(scaling(100, 0, 0, false).parse("100", raw));
    // Raw 0 belongs to minimum, which is 100 here, even though it is the larger bound.
    EXPECT_EQ(raw, 0);
    // Equal bounds span nothing, so no raw value can be derived even for the bound itself.
    EXPECT_FALSE(scaling(5, 5, 0, false).parse("5", raw));
}

TEST(PhysScaling, CommaLocale)
{
    // The guard needs a name: an unnamed temporary would restore the old locale before the first
    // render.
    LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
    TPhysScaling p = scaling(0, 6553, 1, false);
    EXPECT_EQ(p.render(false, 65535), "6553,5");
    std::int32_t raw = 0;
    ASSERT_TRUE(p.parse("0,5", raw));
    EXPECT_EQ(raw, 5);
}

TEST(PhysScaling, Sample)
{
    // The sample shows the bound with the longer text, sign included: -1000 wins over 50, and -5
    // over 5.
    EXPECT_EQ(scaling(-1000, 50, 2, false, "bar").sample(), " -1000.00 bar");
    EXPECT_EQ(scaling(0, 100, 0, false).sample(), " 100");
    EXPECT_EQ(scaling(-5, 5, 4, false).sample(), " -5.0000");
}

TEST(PhysScaling, EntryRoundTripAndBadTag)
{
    TPhysScaling p = scaling(-328, 328, 2, true, "mbar");
    p.reserved = 7;
    p.reservedWord = 0xDEADBEEF;
    TPanelStream out;
    TPhysScaling::writeEntry(out, &p);
    // A null scaling still writes an entry, which reads back as null with the stream good. A bad
    // tag also yields null, so only the stream state tells the two apart.
    TPhysScaling::writeEntry(out, nullptr);
    TPanelStream in(out.bytes());
    auto back = TPhysScaling::readEntry(in);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->twosComplement);
    EXPECT_EQ(back->reserved, 7);
    EXPECT_EQ(back->minimum, -328);
    EXPECT_EQ(back->maximum, 328);
    EXPECT_EQ(back->decimals, 2);
    EXPECT_EQ(back->unit, "mbar");
    EXPECT_EQ(back->reservedWord, 0xDEADBEEFu);
    EXPECT_FALSE(TPhysScaling::readEntry(in));
    EXPECT_TRUE(in.good());

    std::vector<std::uint8_t> bytes = out.bytes();
    bytes[0] = 99;
    TPanelStream bad(bytes);
    EXPECT_FALSE(TPhysScaling::readEntry(bad));
    EXPECT_FALSE(bad.good());
}

TEST(PhysScaling, LongStoredUnitIsCut)
{
    TPhysScaling p;
    p.unit = "kilopascal";
    TPanelStream out;
    p.writeRecord(out);
    TPanelStream in(out.bytes());
    TPhysScaling back;
    back.readRecord(in);
    // Seven characters of the unit survive storage.
    EXPECT_EQ(back.unit, "kilopas");
}

TEST(PhysDialog, OkTakesAllOrNothing)
{
    TScriptedInteraction scripted;
    TPhysScaling p;
    TPhysDlg dlg(p, nullptr);
    auto& ui = dlg.ui();
    EXPECT_FALSE(ui.unitEdit->isEnabled());
    ui.maxEdit->setText("0");  // equal to Min
    dlg.accept();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(p.maximum, 100);
    // The new maximum is valid but the decimals are not, so p must keep 100: one bad field holds
    // back the others.
    ui.maxEdit->setText("300");
    ui.decimalsEdit->setText("4");
    dlg.accept();
    EXPECT_EQ(p.maximum, 100);
    // Stop here unless both refusals left a message, since the next lines index the list.
    ASSERT_EQ(scripted.messages().size(), 2u);
    EXPECT_EQ(scripted.messages()[0].text, "Max must differ from Min.");
    EXPECT_EQ(scripted.messages()[1].text, "Enter a number from 0 to 3.");
    // Values the 16-bit record cannot hold are refused, not cut (0 / 65536 would become 0 / 0).
    ui.decimalsEdit->setText("3");
    // Cut to 16 bits, 70000 would become 4464 and 32768 would become -32768; both differ from Min,
    // so the equality check alone would not stop them.
    for (const char* max : {"65536", "70000", "32768"}) {
        ui.maxEdit->setText(max);
        dlg.accept();
        EXPECT_EQ(dlg.result(), 0) << max;
        EXPECT_EQ(p.maximum, 100) << max;
    }
    // Make the maximum valid again, so that only the minimum, one below the 16-bit limit, can
    // cause the refusal.
    ui.maxEdit->setText("300");
    ui.minEdit->setText("-32769");
    dlg.accept();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(p.minimum, 0);
    ui.minEdit->setText("-20");
    ui.twosComplementBox->setChecked(true);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.minimum, -20);
    EXPECT_EQ(p.maximum, 300);
    EXPECT_EQ(p.decimals, 3);
    EXPECT_TRUE(p.twosComplement);
    EXPECT_EQ(p.unit, "");
}

TEST(PhysDialog, OffersUnit)
{
    TPhysScaling p;
    p.unit = "bar";
    // This flag enables the unit field, which is disabled in the test above.
    p.unitOffered = true;
    TPhysDlg dlg(p, nullptr);
    EXPECT_TRUE(dlg.ui().unitEdit->isEnabled());
    EXPECT_EQ(dlg.ui().unitEdit->text(), "bar");
    dlg.ui().unitEdit->setText("psi");
    dlg.accept();
    EXPECT_EQ(p.unit, "psi");
}

}  // namespace
