/*
 * Edits the communication parameters of one channel in place. The constructor fills the rows from
 * the TCommParams, and accept() writes them back one after another: takeBit() carries a row's tick
 * into specifiedMask, and takeNumber() does the same and also checks the number. Since params_ is
 * a reference, rows taken before a refused number or a declined warning stay stored while the
 * dialog remains open, and Cancel does not restore them. The caller's object must outlive the
 * dialog.
 */
#include "studio/designer/dialogs/TCommParamsDlg.h"

#include "platform/WinTypes.h"
#include "studio/designer/TWebAddresses.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TInteraction.h"

#include "ui_commParamsDlg.h"

namespace {

// The characters a host name or dotted address is made of.
bool isHostCharacter(QChar c)
{
    // Only ASCII letters and digits fall into these ranges; an accented letter, a blank or a colon
    // does not pass.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
           u == '_' || u == '\\' || u == '/';
}

// Reverses the toLatin1() of accept(), one character per byte. Going through c_str() ends the text
// at the first zero byte.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

}  // namespace

TCommParamsDlg::TCommParamsDlg(TCommParams& params, int channel, QWidget* parent)
    : QDialog(parent), params_(params), ui_(std::make_unique<Ui::commParamsDlg>())
{
    ui_->setupUi(this);
    setWindowTitle(windowTitle() + QStringLiteral(" - Channel %1").arg(channel));
    Ui::commParamsDlg& u = *ui_;
    // Pairs each tick box with its mask bit for showing. accept() names the same pairs again in
    // its takeBit() and takeNumber() calls, so a new row has to be added in both places.
    const struct {
        QCheckBox* row;
        std::uint32_t bit;
    } rows[] = {
        {u.connectionTypeBox, TCommParams::specConnectionType}, {u.ipAddressBox, TCommParams::specIpAddress},
        {u.portNumberBox, TCommParams::specPortNumber},         {u.macAddressBox, TCommParams::specMacAddress},
        {u.useSppBox, TCommParams::specUseSpp},                 {u.protocolBox, TCommParams::specProtocol},
        {u.deviceIdBox, TCommParams::specDeviceId},             {u.defaultDbBox, TCommParams::specS7DefaultDatablock},
        {u.lifeBitBox, TCommParams::specLifeBitEnabled},        {u.lifeBitAddressBox, TCommParams::specLifeBitAddress},
        {u.registers32Box, TCommParams::spec32BitRegisters},    {u.wordSwapBox, TCommParams::specWordSwap},
        {u.pollIntervalBox, TCommParams::specPollInterval},     {u.rackBox, TCommParams::specS7Rack},
        {u.slotBox, TCommParams::specS7Slot},
    };
    // The ticks have to be set first: the number rows further down read them to decide whether to
    // show a value.
    for (const auto& r : rows)
        r.row->setChecked(params.isSpecified(r.bit));
    // A stored type or protocol out of range gives index -1, which shows an empty combo box
    // instead of a wrong entry.
    u.connectionTypeCombo->setCurrentIndex(params.connectionType < TCommParams::connectionTypeCount ? params.connectionType : -1);
    u.protocolCombo->setCurrentIndex(params.protocol < TCommParams::protocolCount ? params.protocol : -1);
    u.ipAddressEdit->setText(latin1(params.ipAddress));
    u.macAddressEdit->setText(latin1(params.macAddress));
    u.lifeBitAddressEdit->setText(latin1(params.lifeBitAddress));
    u.useSppYes->setChecked(params.useSpp);
    u.keepYes->setChecked(params.keepConnection);
    u.lifeBitEnable->setChecked(params.lifeBitEnabled);
    u.registers32Yes->setChecked(params.use32BitRegisters);
    u.wordSwapYes->setChecked(params.wordSwap);
    const struct {
        QCheckBox* row;
        QLineEdit* edit;
        std::uint16_t value;
    } numbers[] = {
        {u.portNumberBox, u.portNumberEdit, params.portNumber},   {u.deviceIdBox, u.deviceIdEdit, params.deviceId},
        {u.defaultDbBox, u.defaultDbEdit, params.s7DefaultDatablock},
        {u.pollIntervalBox, u.pollIntervalEdit, params.pollInterval}, {u.rackBox, u.rackEdit, params.s7Rack},
        {u.slotBox, u.slotEdit, params.s7Slot},
    };
    // A number the mask does not specify is not shown, so that it is not mistaken for a configured
    // one.
    for (const auto& n : numbers)
        if (n.row->isChecked())
            n.edit->setText(QString::number(n.value));
    connect(u.okButton, &QPushButton::clicked, this, &TCommParamsDlg::accept);
    connect(u.cancelButton, &QPushButton::clicked, this, &TCommParamsDlg::reject);
    connect(u.helpButton, &QPushButton::clicked, this,
            [] { TWebAddresses::openManual(QStringLiteral("#communication-parameters")); });
}

TCommParamsDlg::~TCommParamsDlg() = default;

// Changes this one bit and leaves the others, so bits without a row here survive. With mask 0101,
// unticking the row of bit 0100 gives 0001.
void TCommParamsDlg::takeBit(QCheckBox* row, std::uint32_t bit)
{
    if (row->isChecked())
        params_.specifiedMask |= bit;
    else
        params_.specifiedMask &= ~bit;
}

// The bit is taken before the text is checked, so it stays changed even when the number is
// refused. An unticked row always passes: its text is not read and field keeps its old value.
bool TCommParamsDlg::takeNumber(QCheckBox* row, QLineEdit* edit, std::uint32_t bit, std::uint16_t& field)
{
    takeBit(row, bit);
    if (!row->isChecked())
        return true;
    const QString text = edit->text().trimmed();
    // Asking for a leading digit refuses signed text such as "+5" or "-5" and empty text. The
    // conversion then catches the rest, such as "12a" or a number too large for 64 bits.
    bool ok = !text.isEmpty() && text[0].isDigit();
    const qulonglong value = ok ? text.toULongLong(&ok) : 0;
    if (!ok) {
        TInteraction::current().beep();
        edit->setFocus();
        return false;
    }
    // Numbers are kept as 16 bits: 70000 is stored as 4464.
    field = std::uint16_t(value & 0xFFFF);
    return true;
}

// Any answer other than IDYES counts as a no, on which the callers in accept() return and leave
// the dialog open.
bool TCommParamsDlg::warn(const QString& text, const QString& caption)
{
    return TInteraction::current().messageBox(this, text, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void TCommParamsDlg::accept()
{
    Ui::commParamsDlg& u = *ui_;
    TCommParams& p = params_;
    const QString warning = QStringLiteral("Warning");
    // Asked before the first field is taken, so a no at this point leaves params_ as it was. The
    // question comes only when the row is ticked and its option is set to yes.
    if (u.registers32Box->isChecked() && u.registers32Yes->isChecked() &&
        !warn(QStringLiteral("The option \"32 bit registers\" should normally *not* be used.\n"
                             "This feature was implemented in 2014 for xLogic PLC but has been superseded by reading "
                             "\"double registers\" at address 6000 (hex) etc on *even* addresses and enabling the "
                             "\"Word swap\" feature.\n"
                             "Continue with this option ativated?"),
              warning)) {
        u.registers32Yes->setChecked(false);
        return;
    }
    takeBit(u.connectionTypeBox, TCommParams::specConnectionType);
    // Without a selection the index is -1, which the cast alone would turn into 65535; it is
    // stored as 0 instead.
    p.connectionType = std::uint16_t(std::max(0, u.connectionTypeCombo->currentIndex()));
    takeBit(u.ipAddressBox, TCommParams::specIpAddress);
    const QString host = u.ipAddressEdit->text();
    for (int i = 0; i < host.size(); ++i)
        if (!isHostCharacter(host[i])) {
            if (!warn(QStringLiteral("The specified IP address or host name appears to be invalid.\nPosition: %1\nContinue?")
                          .arg(i),
                      warning))
                return;
            break;
        }
    // Converting before cutting makes the limit count bytes, as Latin-1 has one byte per
    // character. Longer text is shortened to maxText without a message.
    p.ipAddress = host.toLatin1().left(int(TCommParams::maxText)).toStdString();
    if (!takeNumber(u.portNumberBox, u.portNumberEdit, TCommParams::specPortNumber, p.portNumber))
        return;
    takeBit(u.macAddressBox, TCommParams::specMacAddress);
    p.macAddress = u.macAddressEdit->text().toLatin1().left(int(TCommParams::maxText)).toStdString();
    takeBit(u.useSppBox, TCommParams::specUseSpp);
    p.useSpp = u.useSppYes->isChecked();
    takeBit(u.protocolBox, TCommParams::specProtocol);
    p.protocol = std::uint16_t(std::max(0, u.protocolCombo->currentIndex()));
    // The || stops at the first refusal, so a bad device id keeps the focus and the data block
    // field is not looked at in that run.
    if (!takeNumber(u.deviceIdBox, u.deviceIdEdit, TCommParams::specDeviceId, p.deviceId) ||
        !takeNumber(u.defaultDbBox, u.defaultDbEdit, TCommParams::specS7DefaultDatablock, p.s7DefaultDatablock))
        return;
    takeBit(u.lifeBitBox, TCommParams::specLifeBitEnabled);
    p.lifeBitEnabled = u.lifeBitEnable->isChecked();
    takeBit(u.lifeBitAddressBox, TCommParams::specLifeBitAddress);
    p.lifeBitAddress = u.lifeBitAddressEdit->text().toLatin1().left(int(TCommParams::maxText)).toStdString();
    takeBit(u.registers32Box, TCommParams::spec32BitRegisters);
    p.use32BitRegisters = u.registers32Yes->isChecked();
    takeBit(u.wordSwapBox, TCommParams::specWordSwap);
    p.wordSwap = u.wordSwapYes->isChecked();
    if (!takeNumber(u.pollIntervalBox, u.pollIntervalEdit, TCommParams::specPollInterval, p.pollInterval) ||
        !takeNumber(u.rackBox, u.rackEdit, TCommParams::specS7Rack, p.s7Rack) ||
        !takeNumber(u.slotBox, u.slotEdit, TCommParams::specS7Slot, p.s7Slot))
        return;
    // Both rows must be ticked, because an unticked port leaves an older number in p.portNumber.
    // The comparison uses the stored 16 bits, so an entry of 66038 counts as 502. All rows have
    // been taken by now; a no only keeps the dialog open for another try.
    if (u.portNumberBox->isChecked() && u.protocolBox->isChecked()) {
        const QString mismatch = QStringLiteral("Possible port / protocol mismatch");
        const int protocol = p.protocol;
        if ((protocol == 4 || protocol == 6 || protocol == 9) && p.portNumber != 502 &&
            !warn(QStringLiteral("Portnumber 502 is *normally* used for Modbus/TCP (Class 0,1,2). Ignore warning?"), mismatch))
            return;
        // Protocol 8 passes silently with port 102, while port 502 brings up the question.
        if (protocol == 8 && p.portNumber != 102 &&
            !warn(QStringLiteral("Portnumber 102 is *normally* used for Siemens S7 Communication (ISO-on-TCP). Ignore warning?"),
                  mismatch))
            return;
    }
    QDialog::accept();
}
