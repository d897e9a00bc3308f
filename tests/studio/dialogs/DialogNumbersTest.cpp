// Every integer field of every dialog takes any text: each hostile text is refused with a
// message (or the beep the dialog gives) and nothing is stored, or it is taken, and then the
// dialog shows the number again and the page draws it.
#include "EditorFixture.h"
#include "ModalOk.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/designer/dialogs/TDeviceSettingsDlg.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TNumberFormat.h"
#include "studio/objects/TNumberFormattingDlg.h"
#include "studio/objects/TPhysDlg.h"
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/button/TImageBtnDialog.h"
#include "studio/objects/button/TLampBtnAnimateDlg.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/slider/TSliderObject.h"

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Prepare = std::function<void(QDialog&)>;

// The name must match both the object name and the widget type. A miss is recorded as a failure
// under that name, without stopping the test, and gives null; the steps in this file use the
// result at once, so check a dialog's names before adding a row.
template <class Widget>
Widget* child(QDialog& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

// The step runs later, once the dialog is open. The area code itself is taken as the index in the
// list, so the entries must stand in the order of the PLC_AREA codes.
Prepare area(int code)
{
    return [code](QDialog& d) {
        // Searched without child(), because a dialog whose list is called areaList would otherwise
        // record a failure for the missing areaCombo.
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("areaCombo"));
        (combo ? combo : child<QComboBox>(d, "areaList"))->setCurrentIndex(code);
    };
}

// As with area, the action code is the index in the combo box, so this depends on the dialog
// listing the actions in the order of their codes.
Prepare action(int code)
{
    return [code](QDialog& d) { child<QComboBox>(d, "actionCombo")->setCurrentIndex(code); };
}

// Takes a radio button as well as a check box, since both are a QAbstractButton. Only the pointer
// to the name is kept until the dialog opens, so pass a string literal.
Prepare tick(const char* box)
{
    return [box](QDialog& d) { child<QAbstractButton>(d, box)->setChecked(true); };
}

// Selects the second colour of the list; the lamp's bit address is typed with this choice made.
Prepare lampColour()
{
    return [](QDialog& d) { child<QComboBox>(d, "colorCombo")->setCurrentIndex(1); };
}

// The texts of hostile users and of other locales.
const char* const hostile[] = {"",           "-1",         "0",  "2147483647",
                               "-2147483648", "4294967296", "1234567890123456789012345678901234567890",
                               "12a",        "1,5",        " 7 ", "+8", "0x10"};

class DialogNumbers : public EditorFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, as the next line already needs the page. The fixed size
        // holds the positions of the objects below and gives the page size rows a known start.
        EditorFixture::SetUp();
        page->resize(320, 504);
    }

    // What a page dialog stores, as bytes.
    Bytes pageBytes() const
    {
        // Flattens the page's values into bytes, so that check can compare a page dialog just as
        // it compares an object's record. A value that is not listed here could be changed by a
        // refused OK without the test noticing.
        TPanelStream s;
        for (const std::uint32_t v : {std::uint32_t(page->pageWidth()), std::uint32_t(page->pageHeight()),
                                      page->properties().inactivityTime, std::uint32_t(page->properties().returnToStart)})
            s.writeU32(v);
        return s.bytes();
    }

    // One number field of one dialog. run has to block until the dialog is closed, because the
    // code that fills the dialog is a timer queued before run and fired by the dialog's own event
    // loop. prepare may be empty; otherwise it is applied at each opening, before typing and again
    // before reading back.
    struct Row {
        std::string name;
        std::function<void()> run;    // opens the dialog modally
        std::function<Bytes()> state;  // what its OK stores
        const char* edit;
        Prepare prepare;
    };

    // Runs the dialog once: prepares it, types the text, presses OK (and Cancel when it stayed
    // open). True when OK closed it.
    bool typeAndOk(const Row& row, const QString& text)
    {
        // The preparation goes before the text, so that whatever the choice of an area or action
        // does to the field happens before the typing and not over it.
        return okOnModal(row.run, [&](QDialog& dialog) {
            if (row.prepare)
                row.prepare(dialog);
            child<QLineEdit>(dialog, row.edit)->setText(text);
            // Cleared last, just before OK is pressed: the messages and beeps found afterwards
            // then come from OK and not from the preparation.
            scripted.clear();
        });
    }

    // Opens the dialog a second time and reads the field. The timer is queued before run blocks,
    // fires inside the modal dialog and rejects it, so that looking at the number stores nothing.
    // The preparation is repeated because the field may depend on the chosen area, action or radio
    // button.
    QString shownAgain(const Row& row)
    {
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Leaves only the timer's function; shown then stays empty and the caller's comparison
            // goes on with that.
            ASSERT_TRUE(dialog);
            if (row.prepare)
                row.prepare(*dialog);
            shown = child<QLineEdit>(*dialog, row.edit)->text();
            dialog->reject();
        });
        row.run();
        return shown;
    }

    // Tries each hostile text on the same object, without resetting it: a number that was taken is
    // still stored when the next text is typed. A text may be refused or taken, as the ranges
    // differ between fields, but either outcome has to be complete.
    void check(const Row& row)
    {
        for (const char* typed : hostile) {
            SCOPED_TRACE(row.name + " <" + typed + ">");
            // The page's script cycle, which runs while the dialog is open, settles what a
            // Numeric variable shows first: only the stored fields are compared.
            page->runScriptCycle();
            // Read anew for each text, since an earlier text that was taken has changed the state.
            const Bytes before = row.state();
            const bool accepted = typeAndOk(row, QString::fromLatin1(typed));
            if (!accepted) {
                const auto messages = scripted.messages();
                // A refusal is exactly one stop message with an OK button, or no message and
                // exactly one beep. Silence, or two messages for one mistake, fails.
                const bool said = messages.size() == 1 && messages[0].style == unsigned(MB_OK | MB_ICONSTOP);
                EXPECT_TRUE(said || (messages.empty() && scripted.beeps() == 1))
                    << messages.size() << " messages, " << scripted.beeps() << " beeps";
                EXPECT_EQ(row.state(), before) << "a refused OK stored something";
                continue;
            }
            // Taken: the number comes back as a number (an empty field or junk stands for none).
            const QString shown = shownAgain(row);
            // Numbers are compared by value and not by spelling: " 7 " may come back as "7" and
            // "+8" as "8". Texts such as "12a", "1,5" or "0x10" are no integers, so a dialog that
            // takes them must show an empty field afterwards.
            if (TNumberField::isInteger(QString::fromLatin1(typed)))
                EXPECT_EQ(shown.toLongLong(), QString::fromLatin1(typed).trimmed().toLongLong());
            else
                EXPECT_EQ(shown, QString());
            // Forces the page to paint at once with the value just stored. The picture is dropped;
            // what counts is that drawing copes with an extreme number.
            page->grab();
        }
    }

    // Compares the object's whole record, so a refused OK that changes some other field of the
    // object is noticed too. The functions hold the bare pointer, so the object has to outlive the
    // row.
    template <class Object>
    Row objectRow(std::string name, Object* object, const char* edit, Prepare prepare = {})
    {
        const auto record = [object] {
            TPanelStream s;
            object->writeRecord(s);
            return s.bytes();
        };
        return {std::move(name), [object] { object->openPropertiesDialog(); }, record, edit, std::move(prepare)};
    }
};

// One object of each kind serves all its rows, so the values taken by one row are still there in
// the next. A field can appear several times under different preparations, because its meaning
// changes with the choice: arg2Edit of the button is tried with WordAnd and again with WriteByte.
TEST_F(DialogNumbers, ObjectDialogs)
{
    using namespace TButtonActions;
    auto* led = new TLedObject(page, 10, 10);
    auto* button = new TButtonObject(page, 30, 10);
    auto* numeric = new TNumericVariable(page, 10, 80);
    auto* input = new TInputField(page, 10, 120);
    auto* slider = new TSliderObject(page, 10, 200);
    auto* bar = new TBarIndicator(page, 10, 240);
    auto* chart = new TLineChart(page, 10, 260);
    auto* box = new TCheckBoxObject(page, 10, 400);
    auto* radio = new TRadioButtonObject(page, 120, 400);
    auto* label = new TTextObject(page, 200, 10);
    const Row rows[] = {
        objectRow("LED datablock", led, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("LED ID", led, "idEdit"),
        objectRow("LED red bit", led, "redEdit"),
        objectRow("Button datablock", button, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Button object", button, "datablockEdit", area(PLC_AREA_OBJECTS)),
        objectRow("Button register", button, "arg1Edit", action(WordAnd)),
        objectRow("Button value", button, "arg2Edit", action(WordAnd)),
        objectRow("Button byte", button, "arg2Edit", action(WriteByte)),
        objectRow("Button slave", button, "arg1Edit", action(OpenTerminal)),
        objectRow("Button area", button, "arg1Edit", action(SynchronDataTransfer)),
        objectRow("Button bit", button, "arg1Edit", action(SetSrFlag)),
        objectRow("Button ID", button, "idEdit"),
        objectRow("Numeric datablock", numeric, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Numeric object", numeric, "datablockEdit", area(PLC_AREA_OBJECTS)),
        objectRow("Numeric address", numeric, "addressEdit"),
        objectRow("Numeric length", numeric, "maxLengthEdit", tick("stringRadio")),
        objectRow("Numeric ID", numeric, "objectIdEdit"),
        objectRow("Input datablock", input, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Input register", input, "addressEdit"),
        objectRow("Input ID", input, "outIdEdit"),
        objectRow("Slider datablock", slider, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Slider address", slider, "addressEdit"),
        objectRow("Slider minimum", slider, "minEdit", tick("signedRadio")),
        objectRow("Slider maximum", slider, "maxEdit"),
        objectRow("Slider dead zone", slider, "deadZoneEdit"),
        objectRow("Bar object", bar, "datablockEdit", area(PLC_AREA_OBJECTS)),
        objectRow("Bar address", bar, "addressEdit"),
        objectRow("Bar minimum", bar, "minEdit"),
        objectRow("Bar maximum", bar, "maxEdit"),
        objectRow("Bar ID", bar, "idEdit"),
        objectRow("Chart samples", chart, "samplesEdit"),
        objectRow("Chart datablock", chart, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Chart object", chart, "datablockEdit", area(PLC_AREA_OBJECTS)),
        objectRow("Chart address", chart, "addressEdit"),
        objectRow("Chart minimum", chart, "minEdit"),
        objectRow("Chart maximum", chart, "maxEdit"),
        objectRow("Chart Y division", chart, "yDivEdit"),
        objectRow("Chart X division", chart, "xDivEdit"),
        objectRow("Chart local base", chart, "localBaseEdit", tick("statisticsBox")),
        objectRow("Chart line width", chart, "lineWidthEdit"),
        objectRow("Chart reference", chart, "refValueEdit"),
        objectRow("Chart ID", chart, "idEdit"),
        objectRow("Check box datablock", box, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Check box bit", box, "addressEdit"),
        objectRow("Radio datablock", radio, "datablockEdit", area(PLC_AREA_DATABLOCK)),
        objectRow("Radio address", radio, "addressEdit"),
        objectRow("Radio value", radio, "valueEdit"),
        objectRow("Text ID", label, "idEdit"),
    };
    for (const Row& row : rows)
        check(row);
}

// These dialogs edit a settings structure instead of an object on the page. Each run builds a new
// dialog on the same structure, so what one run stored is what the next one shows.
TEST_F(DialogNumbers, SettingsDialogsOfObjects)
{
    TPhysScaling phys;
    TNumberFormat number;
    TButtonFields buttonFields;
    const auto physBytes = [&phys] {
        TPanelStream s;
        phys.writeRecord(s);
        return s.bytes();
    };
    const auto numberBytes = [&number] {
        TPanelStream s;
        number.write(s);
        return s.bytes();
    };
    // Serves only to turn buttonFields into bytes: the dialogs work on buttonFields and do not get
    // this button.
    auto* button = new TButtonObject(page, 30, 10);
    const auto buttonBytes = [&buttonFields, button] {
        // Copied in at each reading, otherwise the record would show the button's old fields and a
        // change made by the dialog would be missed.
        button->setFields(buttonFields);
        TPanelStream s;
        button->writeRecord(s);
        return s.bytes();
    };
    const auto physDialog = [&phys] { TPhysDlg(phys, nullptr).exec(); };
    const auto numberDialog = [&number] { TNumberFormattingDlg(number, nullptr).exec(); };
    const auto lampDialog = [&buttonFields] { TLampBtnAnimateDlg(buttonFields, 0, nullptr).exec(); };
    const auto imageDialog = [&buttonFields] { TImageBtnDialog(buttonFields, 0, nullptr).exec(); };
    const Row rows[] = {
        {"PHYS minimum", physDialog, physBytes, "minEdit", {}},
        {"PHYS maximum", physDialog, physBytes, "maxEdit", {}},
        {"PHYS decimals", physDialog, physBytes, "decimalsEdit", {}},
        {"Precision", numberDialog, numberBytes, "precisionEdit", {}},
        {"Lamp bit", lampDialog, buttonBytes, "bitAddressEdit", lampColour()},
        {"Image datablock", imageDialog, buttonBytes, "datablockEdit", area(PLC_AREA_DATABLOCK)},
        {"Image bit", imageDialog, buttonBytes, "bitEdit", {}},
    };
    for (const Row& row : rows)
        check(row);
}

// Runs the page, grid and device dialogs through the same check, then the Position dialog on its
// own, since that one closes even on a text it does not use.
TEST_F(DialogNumbers, PageDialogs)
{
    // Declared before device, so that the directory with its settings file is removed only after
    // device is gone.
    QTemporaryDir dir;
    TDeviceSettings device(dir.filePath("Vireton.ini").toStdString());
    // Packs the values as 32-bit words for comparison. A negative value wraps in the cast but
    // stays distinct from the others, which is enough for a test of equality.
    const auto numbers = [](std::initializer_list<int> values) {
        TPanelStream s;
        for (const int v : values)
            s.writeU32(std::uint32_t(v));
        return s.bytes();
    };
    // The fields are read when the function is called and not when the row is built, so each
    // comparison sees the current grid.
    const auto gridBytes = [this, numbers] { return numbers({grid.stepX, grid.stepY}); };
    const auto deviceBytes = [&device, numbers] { return numbers({device.modbusMaxBlockSize}); };
    const auto size = [this] { page->runPanelSizeDialog(); };
    const auto properties = [this] { page->runPanelPropertiesDialog(); };
    const Row rows[] = {
        {"Panel width", size, [this] { return pageBytes(); }, "widthEdit", {}},
        {"Panel height", size, [this] { return pageBytes(); }, "heightEdit", {}},
        {"Inactivity", properties, [this] { return pageBytes(); },
         "inactivityTimeEdit", {}},
        {"Grid X", [this] { editor->gridDialog(); }, gridBytes, "xEdit", {}},
        {"Grid Y", [this] { editor->gridDialog(); }, gridBytes, "yEdit", {}},
        {"Block size", [&device] { TDeviceSettingsDlg(device, nullptr).exec(); }, deviceBytes, "blockSizeEdit", {}},
    };
    for (const Row& row : rows)
        check(row);
    // The Position dialog keeps each object's own value for a field without a number in range;
    // the largest page bounds the range.
    TTextObject* label = text(10, 10, 50, 20);
    const QRect before = label->pageRect();
    // The order is that of expected below: left, top, width, height. low is the smallest number
    // the dialog takes for the field, 0 for a position and 4 for a size.
    const struct {
        const char* edit;
        int low;
    } fields[] = {{"leftEdit", 0}, {"topEdit", 0}, {"widthEdit", 4}, {"heightEdit", 4}};
    for (std::size_t i = 0; i < 4; ++i)
        for (const char* typed : hostile) {
            SCOPED_TRACE(std::string(fields[i].edit) + " <" + typed + ">");
            selectOnly({label});
            // The state stays empty, as this row goes only to typeAndOk and not to check, which
            // would call it.
            const Row row{fields[i].edit, [this] { editor->positionDialog(); }, {}, fields[i].edit, {}};
            EXPECT_TRUE(typeAndOk(row, QString::fromLatin1(typed)));
            // Works out what the dialog should have done. "0" is in range for leftEdit, so x
            // becomes 0, but is below 4 for widthEdit, so the width stays. " 7 " is taken by all
            // four fields, while "2147483647" is above 32767 and changes none.
            const auto value = TNumberField::parse(QString::fromLatin1(typed), fields[i].low, 32767);
            int expected[] = {before.x(), before.y(), before.width(), before.height()};
            if (value)
                expected[i] = int(*value);
            const QRect now = label->pageRect();
            // The whole rectangle is compared, so typing one field must leave the other three as
            // they were.
            EXPECT_EQ(now, QRect(expected[0], expected[1], expected[2], expected[3]));
            // Puts the label back, so that each text starts from the rectangle that expected is
            // built from.
            label->setPageRect(before);
        }
}

}  // namespace
