// The channel dialog and the device settings dialog: what OK takes, asks and refuses.
#include "platform/WinTypes.h"
#include "studio/designer/dialogs/TCommParamsDlg.h"
#include "studio/designer/dialogs/TDeviceSettingsDlg.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TScriptedInteraction.h"

#include "ui_DeviceSettingsDlg.h"
#include "ui_commParamsDlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the dialog without showing it: a test sets the widgets, calls accept directly and looks at
// params, which the dialog writes to.
class CommParamsDialog : public testing::Test {
protected:
    // OK with the rows as set; answers the questions with the given answers in turn.
    int ok(TCommParamsDlg& dlg, std::initializer_list<int> answers = {})
    {
        for (int a : answers)
            scripted.answer(a);
        dlg.accept();
        // 0 means that the dialog refused and stayed open. A dialog once accepted keeps that
        // result, so checking for a refusal needs one not accepted yet.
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
    // Only the connection type and the port count as specified; protocol, device and address hold
    // values without their bit.
    params.specifiedMask = TCommParams::specConnectionType | TCommParams::specPortNumber;
    TCommParamsDlg dlg(params, 3);
    auto& u = dlg.ui();
    EXPECT_EQ(dlg.windowTitle(), "Communication parameters - Channel 3");
    EXPECT_TRUE(u.connectionTypeBox->isChecked());
    EXPECT_FALSE(u.protocolBox->isChecked());
    EXPECT_EQ(u.connectionTypeCombo->currentText(), "TCP/IP");
    EXPECT_EQ(u.protocolCombo->currentText(), "Modbus/TCP class 1");
    EXPECT_EQ(u.portNumberEdit->text(), "502");
    // The device number 7 is left out because its bit is not set, while the protocol list and the
    // address below show their values without one.
    EXPECT_EQ(u.deviceIdEdit->text(), "");
    EXPECT_EQ(u.ipAddressEdit->text(), "plc-1");
    EXPECT_TRUE(u.useSppYes->isChecked());
}

TEST_F(CommParamsDialog, NumbersAreRefusedOnlyWhenTickedAndKeptAs16Bits)
{
    params.portNumber = 1234;
    TCommParamsDlg dlg(params, 0);
    auto& u = dlg.ui();
    u.portNumberBox->setChecked(true);
    // An empty field that is ticked is refused with a beep. Once unticked, the same empty field
    // passes and the old 1234 stays in params.
    u.portNumberEdit->clear();
    EXPECT_EQ(ok(dlg), 0);
    EXPECT_EQ(scripted.beeps(), 1);
    u.portNumberBox->setChecked(false);
    EXPECT_EQ(ok(dlg), QDialog::Accepted);
    EXPECT_EQ(params.portNumber, 1234);
    EXPECT_FALSE(params.isSpecified(TCommParams::specPortNumber));

    TCommParamsDlg again(params, 0);
    again.ui().portNumberBox->setChecked(true);
    // 70000 does not fit in 16 bits and is kept as 70000 - 65536 = 4464, whereas the -1 for the
    // slot is refused.
    again.ui().portNumberEdit->setText("70000");
    again.ui().slotBox->setChecked(true);
    again.ui().slotEdit->setText("-1");
    EXPECT_EQ(ok(again), 0);
    // Port came before the refused slot and is already taken over.
    EXPECT_EQ(params.portNumber, 4464);
    EXPECT_TRUE(params.isSpecified(TCommParams::specPortNumber));
}

// Each row is accepted silently or raises one question. No must leave the dialog open, and Yes on
// a second attempt must let the same input through.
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
        // A new one for each row, so the message count starts at zero and an unused answer does
        // not carry over to the next row.
        TScriptedInteraction local;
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
        // The second accept asks the same question again, so it needs an answer of its own.
        local.answer(IDYES);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.host;
    }
    // The host of the last row, stored by the final accept.
    EXPECT_EQ(params.ipAddress, "plc");
}

// Answering No unticks the Yes choice but leaves the row itself ticked. The next OK then has
// nothing to ask and stores the setting as specified with the value false.
TEST_F(CommParamsDialog, ThirtyTwoBitQuestionClearsItsBoxUnlessYes)
{
    TCommParamsDlg dlg(params, 0);
    auto& u = dlg.ui();
    u.registers32Box->setChecked(true);
    u.registers32Yes->setChecked(true);
    EXPECT_EQ(ok(dlg, {IDNO}), 0);
    EXPECT_FALSE(u.registers32Yes->isChecked());
    EXPECT_EQ(scripted.messages()[0].caption, "Warning");
    EXPECT_EQ(ok(dlg), QDialog::Accepted);
    EXPECT_TRUE(params.isSpecified(TCommParams::spec32BitRegisters));
    EXPECT_FALSE(params.use32BitRegisters);
}

class DeviceSettingsDialog : public testing::Test {
protected:
    // Lies in a temporary directory of the test's own, so the file does not exist until a dialog
    // writes it.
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
    // Numbers just outside 1 to 125 are refused with a message. Input that is no plain number,
    // such as "abc" or "-5", is refused without one.
    const Case cases[] = {{"0", false, true},  {"126", false, true}, {"abc", false, false},
                          {"-5", false, false}, {"1", true, false},  {"125", true, false}};
    for (const Case& c : cases) {
        TDeviceSettingsDlg dlg(settings);
        dlg.ui().blockSizeEdit->setText(c.typed);
        dlg.ui().fc06Box->setChecked(true);
        // Drops the messages of the row before, so the count below belongs to this row.
        scripted.clear();
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.typed;
        ASSERT_EQ(scripted.messages().size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_EQ(scripted.messages()[0].text, "Enter a value between 1 and 125");
            EXPECT_EQ(scripted.messages()[0].caption, "Modbus max block size (Reg)");
        }
    }
    // All rows share settings, so this is the value of the last accepted row.
    EXPECT_EQ(settings.modbusMaxBlockSize, 125);
    EXPECT_TRUE(settings.useModbusFC06);
}

TEST_F(DeviceSettingsDialog, CancelChangesNothingAndOkWritesTheFile)
{
    TDeviceSettings settings(path());
    // edit does not return until its dialog is closed. The timer is set beforehand and fires
    // inside the dialog's event loop, where the dialog is the active modal widget; without it the
    // test would hang.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TDeviceSettingsDlg*>(QApplication::activeModalWidget());
        dlg->ui().optimizerBox->setChecked(false);
        dlg->reject();
    });
    EXPECT_FALSE(TDeviceSettingsDlg::edit(settings, nullptr));
    EXPECT_TRUE(settings.modbusOptimizer);
    // Cancel must not even create the file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path())));

    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TDeviceSettingsDlg*>(QApplication::activeModalWidget());
        dlg->ui().blockSizeEdit->setText("40");
        dlg->ui().disconnectBox->setChecked(false);
        dlg->accept();
    });
    EXPECT_TRUE(TDeviceSettingsDlg::edit(settings, nullptr));
    // Read into a fresh object, so the values can only have come from the file, not from the
    // settings edited above.
    const TDeviceSettings read(path());
    EXPECT_EQ(read.modbusMaxBlockSize, 40);
    EXPECT_FALSE(read.disconnectOnRxTimeout);
    EXPECT_TRUE(read.modbusOptimizer);
}

}  // namespace
