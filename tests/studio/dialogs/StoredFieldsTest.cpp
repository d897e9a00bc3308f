// A dialog keeps what it cannot show as it was, shows and reads decimal numbers in the user's
// locale, and its settings dialogs edit copies that only its OK stores.
#include "EditorFixture.h"
#include "LocaleGuard.h"

#include "studio/objects/TPhysDlg.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/bar/TIndicatorBarWndDlg.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/chart/TLineGraphWndDlg.h"
#include "studio/objects/input/TEditWndDlg.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/numeric/TWatchDlg.h"
#include "studio/objects/slider/TSliderBarWndDlg.h"
#include "studio/objects/slider/TSliderObject.h"

#include "ui_EditWndDlg.h"
#include "ui_IndicatorBarWndDlg.h"
#include "ui_LineGraphWndDlg.h"
#include "ui_SliderBarWndDlg.h"
#include "ui_physDlg.h"
#include "ui_watchDlg.h"

#include <QApplication>
#include <QTimer>

namespace {

class StoredFields : public EditorFixture {};

TEST_F(StoredFields, AFormatTheDialogCannotChooseStays)
{
    auto* slider = new TSliderObject(page, 0, 0);
    TSliderFields s = slider->fields();
    // Format 6 is shown by the float radio, checked but disabled, so the author sees it without
    // being able to pick it. accept() has to write 6 back and not the format of some radio that
    // can be chosen.
    s.format = 6;
    s.address = 1;
    slider->setFields(s);
    {
        TSliderBarWndDlg dlg(*slider);
        EXPECT_TRUE(dlg.ui().floatRadio->isChecked());
        EXPECT_FALSE(dlg.ui().floatRadio->isEnabled());
        EXPECT_FALSE(dlg.ui().unsignedRadio->isChecked());
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(slider->fields().format, 6);

    auto* chart = new TLineChart(page, 0, 0);
    TLineChartFields c = chart->fields();
    c.format = 6;
    c.address = 1;
    chart->setFields(c);
    {
        TLineGraphWndDlg dlg(*chart);
        EXPECT_TRUE(dlg.ui().floatRadio->isChecked());
        EXPECT_FALSE(dlg.ui().unsignedRadio->isChecked());
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(chart->fields().format, 6);
    {
        // What the author chooses is taken as before.
        TLineGraphWndDlg dlg(*chart);
        // Choosing signed stores 1 in place of 6, so the odd format is kept just as long as no
        // other radio is chosen.
        dlg.ui().signedRadio->setChecked(true);
        dlg.accept();
    }
    EXPECT_EQ(chart->fields().format, 1);

    // A fixed-decimal Input field, which only a page file can give.
    auto* input = new TInputField(page, 0, 0);
    TInputFields i = input->fields();
    i.format = TValueFormat::unsignedFixed;
    input->setFields(i);
    {
        TEditWndDlg dlg(*input);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(input->fields().format, TValueFormat::unsignedFixed);
}

TEST_F(StoredFields, TheBarsFloatRangeIsShownAndReadInTheUsersLocale)
{
    // Declared before the dialogs, so the locale is German both when they fill the edits and when
    // accept() reads them back.
    LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
    auto* bar = new TBarIndicator(page, 0, 0);
    TBarFields f = bar->fields();
    f.format = 6;
    f.address = 3;
    // Both limits are exact in single precision, so the checks below can compare for equality. The
    // larger one also shows that no thousands separator is written: 12345,75 and not 12.345,75.
    f.floatMinimum = 0.5f;
    f.floatMaximum = 12345.75f;
    bar->setFields(f);
    {
        TIndicatorBarWndDlg dlg(*bar);
        EXPECT_EQ(dlg.ui().minEdit->text(), "0,5");
        EXPECT_EQ(dlg.ui().maxEdit->text(), "12345,75");
        dlg.accept();  // unchanged
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(scripted.calls().empty());
    }
    // The whole record is compared: an OK without changes must not alter a field on the way to
    // text and back.
    EXPECT_EQ(bar->fields(), f);
    {
        TIndicatorBarWndDlg dlg(*bar);
        dlg.ui().minEdit->setText("-1,25");
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(bar->fields().floatMinimum, -1.25f);
    {
        TIndicatorBarWndDlg dlg(*bar);
        // A float ends near 3.4e38, so 1e39 fits a double but cannot be stored. The dialog reports
        // it once, is not accepted and leaves the old maximum in place.
        dlg.ui().maxEdit->setText("1e39");  // beyond single precision
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(scripted.messages().size(), 1u);
        EXPECT_EQ(scripted.messages()[0].text, "Enter a decimal number.");
    }
    EXPECT_EQ(bar->fields().floatMaximum, 12345.75f);
}

// "Settings..." edits the dialog's copy of the PHYS record: Cancel drops it, OK stores it.
TEST_F(StoredFields, NumericSettingsChangeTheObjectOnlyWithItsOk)
{
    auto* numeric = new TNumericVariable(page, 0, 0);
    TNumericFields f = numeric->numericFields();
    f.format = TValueFormat::phys;
    f.address = 5;
    numeric->setNumericFields(f);
    // Cancel goes first because its round leaves the maximum at 100, which the check after the
    // click expects in the second round too. After an OK it would be 250.
    for (const bool confirmed : {false, true}) {
        TWatchDlg dlg(*numeric);
        // The settings dialog is modal and holds up click() until it closes, so the handler that
        // fills it in has to be queued beforehand; it runs in the dialog's own event loop.
        QTimer::singleShot(0, [] {
            auto* phys = qobject_cast<TPhysDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(phys);
            phys->ui().maxEdit->setText("250");
            phys->accept();
        });
        dlg.ui().settingsButton->click();
        // The inner OK has changed the dialog's copy; the object must still hold 100 here,
        // whichever button follows.
        EXPECT_EQ(numeric->phys()->maximum, 100);
        if (confirmed)
            dlg.accept();
        else
            dlg.reject();
        EXPECT_EQ(numeric->phys()->maximum, confirmed ? 250 : 100);
    }
}

}  // namespace
