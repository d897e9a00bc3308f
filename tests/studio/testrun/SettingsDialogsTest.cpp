// The channel dialog and the device settings dialog: what OK takes, asks and refuses.
#include "platform/WinTypes.h"
#include "studio/designer/dialogs/TCommParamsDlg.h"
#include "studio/designer/dialogs/TDeviceSettingsDlg.h"
#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TDesignerWindow.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"

#include "ui_DeviceSettingsDlg.h"
#include "ui_commParamsDlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each test starts from a default record. The dialog works on the record it is given, so the tests
// read what an OK stored straight from params, while scripted collects the messages and supplies
// the answers.
class CommParamsDialog : public testing::Test {
protected:
    // OK with the rows as set; answers the questions with the given answers in turn.
    int ok(TCommParamsDlg& dlg, std::initializer_list<int> answers = {})
    {
        // The questions are asked inside accept(), so their answers have to be queued before it is
        // called.
        for (int a : answers)
            scripted.answer(a);
        dlg.accept();
        // A refused OK leaves the dialog open and result() at 0, its value from construction, so
        // the tests compare with 0 for a refusal and with QDialog::Accepted for a success.
        return dlg.result();
    }
    TScriptedInteraction scripted;
    TCommParams params;
};

TEST_F(CommParamsDialog, FillsTicksListsAndOnlyTickedNumbers)
{
    params.connectionType = 2;
    params.protocol = 6;
    params.portNumber = 502;
    params.deviceId = 7;
    params.ipAddress = "plc-1";
    params.useSpp = true;
    // Only two rows are ticked here. The protocol, the device ID and the address carry values
    // without their bit, which is what tells the filling rules apart below.
    params.specifiedMask = TCommParams::specConnectionType | TCommParams::specPortNumber;
    TCommParamsDlg dlg(params, 3);
    auto& u = dlg.ui();
    EXPECT_EQ(dlg.windowTitle(), "Communication parameters - Channel 3");
    EXPECT_TRUE(u.connectionTypeBox->isChecked());
    EXPECT_FALSE(u.protocolBox->isChecked());
    EXPECT_EQ(u.connectionTypeCombo->currentText(), "TCP/IP");
    EXPECT_EQ(u.protocolCombo->currentText(), "Modbus/TCP class 1");
    EXPECT_EQ(u.portNumberEdit->text(), "502");
    // The record holds 7, but the device ID is not in the mask, so the number stays blank. The
    // unticked protocol list and the address are filled all the same.
    EXPECT_EQ(u.deviceIdEdit->text(), "");
    EXPECT_EQ(u.ipAddressEdit->text(), "plc-1");
    EXPECT_TRUE(u.useSppYes->isChecked());
}

// The record as the page file holds it, to compare byte for byte.
std::vector<std::uint8_t> recordBytes(const TCommParams& params)
{
    // Going through the page file's own writer spares a list of fields here: a change in whatever
    // it writes makes the comparison fail.
    TPanelStream s;
    TPanelFile::writeCommParams(s, params);
    return s.bytes();
}

TEST_F(CommParamsDialog, EachNumberIsRefusedOutsideItsRangeAndNothingIsStored)
{
    using Edit = QLineEdit* Ui::commParamsDlg::*;
    using Row = QCheckBox* Ui::commParamsDlg::*;
    // Member pointers tie a row's tick box and edit to the field it is stored in, so one loop body
    // serves six rows that differ only in limits and message.
    const struct Field {
        Row row;
        Edit edit;
        std::uint16_t TCommParams::*stored;
        int low, high;
        const char* message;
    } fields[] = {
        {&Ui::commParamsDlg::portNumberBox, &Ui::commParamsDlg::portNumberEdit, &TCommParams::portNumber, 0, 65535,
         "Enter a port number from 0 to 65535."},
        {&Ui::commParamsDlg::deviceIdBox, &Ui::commParamsDlg::deviceIdEdit, &TCommParams::deviceId, 1, 255,
         "Enter a device ID from 1 to 255."},
        {&Ui::commParamsDlg::defaultDbBox, &Ui::commParamsDlg::defaultDbEdit, &TCommParams::s7DefaultDatablock, 1,
         2047, "Enter a default datablock from 1 to 2047."},
        {&Ui::commParamsDlg::pollIntervalBox, &Ui::commParamsDlg::pollIntervalEdit, &TCommParams::pollInterval, 0,
         65535, "Enter a poll interval from 0 to 65535 ms."},
        {&Ui::commParamsDlg::rackBox, &Ui::commParamsDlg::rackEdit, &TCommParams::s7Rack, 0, 7,
         "Enter an S7 rack from 0 to 7."},
        {&Ui::commParamsDlg::slotBox, &Ui::commParamsDlg::slotEdit, &TCommParams::s7Slot, 0, 31,
         "Enter an S7 slot from 0 to 31."},
    };
    // The port and the datablock start with values of their own, so a refused OK that stored
    // something over them would show in the bytes.
    params.portNumber = 502;
    params.s7DefaultDatablock = 5;
    params.specifiedMask = TCommParams::specPortNumber;
    const auto before = recordBytes(params);
    for (const Field& field : fields) {
        // The two computed texts lie one step outside the range: 0 and 256 for the device ID, -1
        // and 65536 for the port. Others would slip through if cut to size: 70000 becomes 4464 in
        // 16 bits, and 4294967296 becomes 0 in 32 bits. The last three are not plain decimal
        // integers.
        const QString hostile[] = {QString(), "-1", QString::number(field.low - 1), QString::number(field.high + 1),
                                   "70000", "-2147483648", "2147483647", "4294967296",
                                   "1234567890123456789012345678901234567890", "12a", "1,5", "0x10"};
        for (const QString& text : hostile) {
            // A new dialog for each text, so that result() starts at 0 again. The row is ticked
            // explicitly because an unticked one would not be read at all.
            TCommParamsDlg dlg(params, 0);
            (dlg.ui().*field.row)->setChecked(true);
            QLineEdit* edit = dlg.ui().*field.edit;
            edit->setText(text);
            // Drops the message of the previous text, so that exactly one message, the first in
            // the list, belongs to this OK.
            scripted.clear();
            EXPECT_EQ(ok(dlg), 0) << field.message << " " << text.toStdString();
            ASSERT_EQ(scripted.messages().size(), 1u) << text.toStdString();
            EXPECT_EQ(scripted.messages()[0].text, field.message);
            EXPECT_EQ(scripted.messages()[0].style, unsigned(MB_OK | MB_ICONSTOP));
            // The refused text is left selected, so typing replaces it. For the empty text both
            // sides are empty and the check holds trivially.
            EXPECT_EQ(edit->selectedText(), edit->text());
            EXPECT_EQ(recordBytes(params), before) << text.toStdString();
        }
        // Both limits are part of the range, and blanks around the number are accepted: the device
        // ID is tried as " 1 " and " 255 ".
        for (const int value : {field.low, field.high}) {
            // These OKs do store, so they work on a copy. Otherwise params would no longer match
            // the bytes in before when the next field is tried.
            TCommParams edited = params;
            TCommParamsDlg dlg(edited, 0);
            (dlg.ui().*field.row)->setChecked(true);
            (dlg.ui().*field.edit)->setText(QStringLiteral(" %1 ").arg(value));
            scripted.clear();
            EXPECT_EQ(ok(dlg), QDialog::Accepted) << field.message << " " << value;
            EXPECT_EQ(edited.*field.stored, value);
        }
    }
    // An unticked row is not read and keeps the stored number.
    TCommParamsDlg dlg(params, 0);
    // params has the port ticked with 502. Unticking must clear the mask bit and leave the number,
    // and since the text is not parsed, it raises no message.
    dlg.ui().portNumberBox->setChecked(false);
    dlg.ui().portNumberEdit->setText("junk");
    EXPECT_EQ(ok(dlg), QDialog::Accepted);
    EXPECT_EQ(params.portNumber, 502);
    EXPECT_FALSE(params.isSpecified(TCommParams::specPortNumber));
}

TEST_F(CommParamsDialog, RefusedOkThenCancelLeavesTheRecordAndThePageAsTheyWere)
{
    QWidget owner;
    auto* page = new TPanelPage(&owner);
    TCommParams& record = page->commParams(0);
    // Writing to the record directly does not mark the page modified, which the isModified()
    // checks in the loop depend on.
    record.ipAddress = "plc-1";
    record.portNumber = 1234;
    const auto before = recordBytes(record);
    // Every step before the refused one would have changed something.
    const std::function<void(Ui::commParamsDlg&)> refusals[] = {
        [](Ui::commParamsDlg& u) { u.portNumberBox->setChecked(true); u.portNumberEdit->clear(); },
        [](Ui::commParamsDlg& u) { u.ipAddressEdit->setText("10.0.0.9:502"); },  // the host question: No
        [](Ui::commParamsDlg& u) { u.slotBox->setChecked(true); u.slotEdit->setText("32"); },
        [](Ui::commParamsDlg& u) {
            // Index 6 is Modbus/TCP class 1, whose usual port is 502, so 503 brings up the port
            // question.
            u.protocolBox->setChecked(true);
            u.protocolCombo->setCurrentIndex(6);
            u.portNumberBox->setChecked(true);
            u.portNumberEdit->setText("503");  // the port question: No
        },
    };
    for (const auto& refusal : refusals) {
        TCommParamsDlg dlg(record, 0);
        Ui::commParamsDlg& u = dlg.ui();
        u.connectionTypeBox->setChecked(true);
        u.connectionTypeCombo->setCurrentIndex(2);
        u.ipAddressEdit->setText("plc-2");
        u.deviceIdBox->setChecked(true);
        u.deviceIdEdit->setText("7");
        u.useSppYes->setChecked(true);
        refusal(u);
        // The outright refusals ask nothing and do not need this answer. As every answer queued
        // here is No, one left over could not turn a later question into a success.
        scripted.answer(IDNO);
        EXPECT_EQ(ok(dlg), 0);
        // Cancelling after the refusal must not bring back anything the failed OK had already
        // taken, such as "plc-2" or device ID 7.
        dlg.reject();
        EXPECT_EQ(recordBytes(record), before);
        EXPECT_FALSE(page->isModified());
    }
}

// Through the window's Format menu: only a successful OK marks the page modified.
TEST_F(CommParamsDialog, OnlyASuccessfulOkMarksThePageModified)
{
    QTemporaryDir dir;
    TDesignerWindow window({}, dir.filePath("Vireton.ini").toStdString());
    const auto before = recordBytes(window.page()->commParams(0));
    // runCommand() blocks in the dialog's own event loop, so the steps are queued first. The zero
    // timer fires inside that loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [this] {
        auto* dlg = qobject_cast<TCommParamsDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->ui().portNumberBox->setChecked(true);
        dlg->ui().portNumberEdit->setText("70000");
        dlg->accept();
        EXPECT_EQ(scripted.messages().size(), 1u);
        // The refused OK left the dialog open. Only this closes it and lets runCommand() return.
        dlg->reject();
    });
    window.runCommand(TDesignerCommand::channelCommands[0]);
    EXPECT_EQ(recordBytes(window.page()->commParams(0)), before);
    EXPECT_FALSE(window.page()->isModified());

    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TCommParamsDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        // The port row is unticked, so its edit starts empty and the keys make up the whole text.
        // Typing also ticks the row, hence no setChecked() here.
        QTest::keyClicks(dlg->ui().portNumberEdit, "5020");
        dlg->accept();
    });
    window.runCommand(TDesignerCommand::channelCommands[0]);
    EXPECT_EQ(window.page()->commParams(0).portNumber, 5020);
    EXPECT_TRUE(window.page()->commParams(0).isSpecified(TCommParams::specPortNumber));
    EXPECT_TRUE(window.page()->isModified());
}

TEST_F(CommParamsDialog, TypingIntoARowTicksIt)
{
    TCommParamsDlg dlg(params, 0);
    dlg.show();
    auto& u = dlg.ui();
    EXPECT_FALSE(u.portNumberBox->isChecked());  // filling ticks nothing
    QTest::keyClicks(u.portNumberEdit, "502");
    QTest::keyClicks(u.deviceIdEdit, "1");
    QTest::keyClicks(u.ipAddressEdit, "plc");
    // Emitting activated() stands for a user's pick and ticks the row. The signal alone does not
    // move the list's current index, so only the mask is checked for the protocol.
    u.protocolCombo->activated(6);
    // click() acts like the mouse and sends clicked(), which setChecked() would not do.
    u.useSppYes->click();
    EXPECT_FALSE(u.slotBox->isChecked());
    EXPECT_EQ(ok(dlg), QDialog::Accepted);
    EXPECT_EQ(params.portNumber, 502);
    EXPECT_EQ(params.deviceId, 1);
    EXPECT_EQ(params.ipAddress, "plc");
    const std::uint32_t ticked = TCommParams::specPortNumber | TCommParams::specDeviceId |
                                 TCommParams::specIpAddress | TCommParams::specProtocol | TCommParams::specUseSpp;
    // The whole mask is compared, so a row ticked by mistake fails the test as well as a missing
    // one.
    EXPECT_EQ(params.specifiedMask, ticked);

    // Emptying a ticked row's field does not untick it: OK then says what the row needs.
    TCommParamsDlg again(params, 0);
    again.show();
    // The edit was filled with "1", so one Backspace empties it. The empty text is outside 1 to
    // 255 and the OK below is refused.
    QTest::keyClick(again.ui().deviceIdEdit, Qt::Key_Backspace);
    EXPECT_TRUE(again.ui().deviceIdBox->isChecked());
    EXPECT_EQ(ok(again), 0);
}

TEST_F(CommParamsDialog, WarningsAskAndNoKeepsTheDialogOpen)
{
    struct Case {
        const char* host;
        int protocol;
        int port;
        bool portTicked;
        const char* question;  // empty: none asked
    };
    const Case cases[] = {
        {"plc-1.factory.example", 4, 502, true, ""},
        {"192.168.1.10:502", 4, 502, true,
         "The specified IP address or host name appears to be invalid.\nPosition: 12\nContinue?"},
        {"plc", 6, 503, true, "Portnumber 502 is *normally* used for Modbus/TCP (Class 0,1,2). Ignore warning?"},
        {"plc", 8, 102, true, ""},
        {"plc", 8, 502, true, "Portnumber 102 is *normally* used for Siemens S7 Communication (ISO-on-TCP). Ignore warning?"},
        {"plc", 4, 503, false, ""},
    };
    for (const Case& c : cases) {
        TCommParamsDlg dlg(params, 0);
        auto& u = dlg.ui();
        u.ipAddressEdit->setText(c.host);
        u.protocolBox->setChecked(true);
        u.protocolCombo->setCurrentIndex(c.protocol);
        u.portNumberBox->setChecked(c.portTicked);
        u.portNumberEdit->setText(QString::number(c.port));
        // An interaction per case keeps messages and unused answers from carrying over. While it
        // exists, it receives the questions instead of the fixture's.
        TScriptedInteraction local;
        // Queued even where no question is expected: an unexpected one would then be answered No
        // and fail the check for Accepted.
        local.answer(IDNO);
        dlg.accept();
        if (!*c.question) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.host << " " << c.protocol;
            EXPECT_TRUE(local.messages().empty()) << c.host << " " << c.protocol;
            continue;
        }
        EXPECT_EQ(dlg.result(), 0) << c.host;
        ASSERT_EQ(local.messages().size(), 1u) << c.host;
        EXPECT_EQ(local.messages()[0].text, c.question);
        EXPECT_EQ(local.messages()[0].style, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
        // The same dialog is still open with its entries, so a second OK asks again, and Yes takes
        // the values despite the warning.
        local.answer(IDYES);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.host;
    }
    // Every case ends in an accepted OK that stores its host, so the record holds the one from the
    // last case.
    EXPECT_EQ(params.ipAddress, "plc");
}

TEST_F(CommParamsDialog, ThirtyTwoBitQuestionClearsItsBoxUnlessYes)
{
    TCommParamsDlg dlg(params, 0);
    auto& u = dlg.ui();
    u.registers32Box->setChecked(true);
    u.registers32Yes->setChecked(true);
    EXPECT_EQ(ok(dlg, {IDNO}), 0);
    EXPECT_FALSE(u.registers32Yes->isChecked());
    EXPECT_EQ(scripted.messages()[0].caption, "Warning");
    // No answer is needed this time: the refusal switched the value to off, so nothing is asked.
    // The row itself is still ticked, and OK stores it as specified with the value false.
    EXPECT_EQ(ok(dlg), QDialog::Accepted);
    EXPECT_TRUE(params.isSpecified(TCommParams::spec32BitRegisters));
    EXPECT_FALSE(params.use32BitRegisters);
}

// The settings file lies in a folder of the test's own and does not exist until something writes
// it, so its presence can be checked.
class DeviceSettingsDialog : public testing::Test {
protected:
    std::string path() const { return dir.filePath("Vireton.ini").toStdString(); }
    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(DeviceSettingsDialog, BlockSizeRangeAndWhatOkStores)
{
    TDeviceSettings settings(path());
    struct Case {
        const char* typed;
        bool accepted;
        bool message;
    };
    // The accepted entries come last, 1 and then 125, so the settings hold 125 after the loop.
    const Case cases[] = {{"0", false, true},  {"126", false, true}, {"abc", false, true},
                          {"-5", false, true}, {"1", true, false},  {"125", true, false}};
    for (const Case& c : cases) {
        TDeviceSettingsDlg dlg(settings);
        dlg.ui().blockSizeEdit->setText(c.typed);
        dlg.ui().fc06Box->setChecked(true);
        scripted.clear();
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.typed;
        ASSERT_EQ(scripted.messages().size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_EQ(scripted.messages()[0].text, "Enter a value between 1 and 125");
            EXPECT_EQ(scripted.messages()[0].caption, "Modbus max block size (Reg)");
        }
    }
    EXPECT_EQ(settings.modbusMaxBlockSize, 125);
    EXPECT_TRUE(settings.useModbusFC06);
}

TEST_F(DeviceSettingsDialog, CancelChangesNothingAndOkWritesTheFile)
{
    TDeviceSettings settings(path());
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TDeviceSettingsDlg*>(QApplication::activeModalWidget());
        // The optimizer is on by default, so unticking it is a real change that Cancel has to
        // drop.
        dlg->ui().optimizerBox->setChecked(false);
        dlg->reject();
    });
    EXPECT_FALSE(TDeviceSettingsDlg::edit(settings, nullptr));
    EXPECT_TRUE(settings.modbusOptimizer);
    // Neither constructing the settings nor cancelling the dialog may create the file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path())));

    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TDeviceSettingsDlg*>(QApplication::activeModalWidget());
        dlg->ui().blockSizeEdit->setText("40");
        dlg->ui().disconnectBox->setChecked(false);
        dlg->accept();
    });
    EXPECT_TRUE(TDeviceSettingsDlg::edit(settings, nullptr));
    // Reads the file into a second object, so the checks see what was written and not what the
    // edited object holds in memory. The optimizer is still on, since the cancelled change never
    // got that far.
    const TDeviceSettings read(path());
    EXPECT_EQ(read.modbusMaxBlockSize, 40);
    EXPECT_FALSE(read.disconnectOnRxTimeout);
    EXPECT_TRUE(read.modbusOptimizer);
}

}  // namespace
