/*
 * Edits one channel's communication parameters, where each value has a row check box that says
 * whether it is specified at all. The constructor fills the form from the stored record, and later
 * edits by the user tick the row they belong to. On OK, accept copies the record, takeFields moves
 * the form into the copy and asks about doubtful values, and only if it succeeds does the copy
 * replace the record. A refused number or a "No" therefore leaves the record as it was and the
 * dialog open.
 */
#include "studio/designer/dialogs/TCommParamsDlg.h"

#include "platform/WinTypes.h"
#include "studio/document/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TNumberField.h"

#include "ui_commParamsDlg.h"

namespace {

// The characters a host name or dotted address is made of.
bool isHostCharacter(QChar c)
{
    // ASCII only, so accented letters are questioned. Slashes pass in both directions; a space or
    // colon does not.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
           u == '_' || u == '\\' || u == '/';
}

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

std::string recordText(const QLineEdit* edit)
{
    // The cut is made after the conversion, so maxText counts Latin-1 bytes, one per character.
    return edit->text().toLatin1().left(int(TCommParams::maxText)).toStdString();
}

}  // namespace

TCommParamsDlg::TCommParamsDlg(TCommParams& params, int channel, QWidget* parent)
    : QDialog(parent), params_(params), ui_(std::make_unique<Ui::commParamsDlg>())
{
    ui_->setupUi(this);
    setWindowTitle(windowTitle() + QStringLiteral(" - Channel %1").arg(channel));
    Ui::commParamsDlg& u = *ui_;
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
    for (const auto& r : rows)
        r.row->setChecked(params.isSpecified(r.bit));
    // A stored value beyond the known types selects nothing instead of a wrong entry; the protocol
    // below is treated the same way.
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
    // The row boxes have to be set by now: the number of an unticked row is not shown, though it
    // stays in the record.
    for (const NumberRow& n : numberRows())
        if (n.row->isChecked())
            n.edit->setText(QString::number(params.*n.field));
    tickRowsOnEdit();
    connect(u.okButton, &QPushButton::clicked, this, &TCommParamsDlg::accept);
    connect(u.cancelButton, &QPushButton::clicked, this, &TCommParamsDlg::reject);
    connect(u.helpButton, &QPushButton::clicked, this,
            [] { TWebAddresses::openManual(QStringLiteral("#communication-parameters")); });
}

TCommParamsDlg::~TCommParamsDlg() = default;

std::array<TCommParamsDlg::NumberRow, 6> TCommParamsDlg::numberRows() const
{
    // Ranges: a TCP port; a unit or station address of one byte, 0 refused by the test run; the
    // datablocks the S7 driver keeps; a poll interval of 16 bits in milliseconds; the rack and
    // slot an S7 connection request can name.
    const Ui::commParamsDlg& u = *ui_;
    // takeFields picks these rows by position, 0 for the port up to 5 for the slot, so a new row
    // belongs at the end or the indexes there must change with it. Both limits are allowed values.
    return {{
        {u.portNumberBox, u.portNumberEdit, TCommParams::specPortNumber, &TCommParams::portNumber, 0, 65535,
         QStringLiteral("Enter a port number from 0 to 65535.")},
        {u.deviceIdBox, u.deviceIdEdit, TCommParams::specDeviceId, &TCommParams::deviceId, 1, 255,
         QStringLiteral("Enter a device ID from 1 to 255.")},
        {u.defaultDbBox, u.defaultDbEdit, TCommParams::specS7DefaultDatablock, &TCommParams::s7DefaultDatablock, 1,
         2047, QStringLiteral("Enter a default datablock from 1 to 2047.")},
        {u.pollIntervalBox, u.pollIntervalEdit, TCommParams::specPollInterval, &TCommParams::pollInterval, 0, 65535,
         QStringLiteral("Enter a poll interval from 0 to 65535 ms.")},
        {u.rackBox, u.rackEdit, TCommParams::specS7Rack, &TCommParams::s7Rack, 0, 7,
         QStringLiteral("Enter an S7 rack from 0 to 7.")},
        {u.slotBox, u.slotEdit, TCommParams::specS7Slot, &TCommParams::s7Slot, 0, 31,
         QStringLiteral("Enter an S7 slot from 0 to 31.")},
    }};
}

void TCommParamsDlg::tickRowsOnEdit()
{
    Ui::commParamsDlg& u = *ui_;
    // Only what the user does counts: filling the dialog ticks nothing.
    const std::pair<QLineEdit*, QCheckBox*> edits[] = {
        {u.ipAddressEdit, u.ipAddressBox},   {u.portNumberEdit, u.portNumberBox},
        {u.macAddressEdit, u.macAddressBox}, {u.deviceIdEdit, u.deviceIdBox},
        {u.defaultDbEdit, u.defaultDbBox},   {u.lifeBitAddressEdit, u.lifeBitAddressBox},
        {u.pollIntervalEdit, u.pollIntervalBox}, {u.rackEdit, u.rackBox},
        {u.slotEdit, u.slotBox},
    };
    // textEdited is not emitted by setText, unlike textChanged. Emptying a field leaves the tick,
    // so the row must be unticked by hand.
    for (const auto& [edit, row] : edits)
        connect(edit, &QLineEdit::textEdited, row, [box = row](const QString& text) {
            if (!text.isEmpty())
                box->setChecked(true);
        });
    // activated comes only from a user's choice, and also when the same entry is picked again, so
    // a value can be confirmed as it stands.
    for (const auto& [combo, row] : {std::pair{u.connectionTypeCombo, u.connectionTypeBox},
                                     std::pair{u.protocolCombo, u.protocolBox}})
        connect(combo, &QComboBox::activated, row, [box = row] { box->setChecked(true); });
    // Each click ticks the row, also one that switches the value off: "no" is then a specified
    // value, different from not specified.
    for (const auto& [value, row] : {std::pair{u.useSppYes, u.useSppBox}, std::pair{u.lifeBitEnable, u.lifeBitBox},
                                     std::pair{u.registers32Yes, u.registers32Box},
                                     std::pair{u.wordSwapYes, u.wordSwapBox}})
        connect(value, &QCheckBox::clicked, row, [box = row] { box->setChecked(true); });
}

void TCommParamsDlg::takeBit(TCommParams& p, const QCheckBox* row, std::uint32_t bit)
{
    // Touches only this row's bit: for bit 4, a mask of 5 becomes 1 when the row is unticked and
    // stays 5 when it is ticked.
    if (row->isChecked())
        p.specifiedMask |= bit;
    else
        p.specifiedMask &= ~bit;
}

// False means that the number was refused and the caller has to stop. The mask bit is already
// changed by then, so p has to be a copy that can be thrown away.
bool TCommParamsDlg::takeNumber(TCommParams& p, const NumberRow& number)
{
    takeBit(p, number.row, number.bit);
    // An unticked row keeps the stored number.
    if (!number.row->isChecked())
        return true;
    const auto value = TNumberField::take(number.edit, number.min, number.max, this, number.message);
    if (!value)
        return false;
    // The largest limit in the table is 65535, so the value fits 16 bits.
    p.*number.field = std::uint16_t(*value);
    return true;
}

bool TCommParamsDlg::warn(const QString& text, const QString& caption)
{
    // Yes means go on; with No the callers return false and the dialog stays open.
    return TInteraction::current().messageBox(this, text, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void TCommParamsDlg::accept()
{
    TCommParams edited = params_;
    if (!takeFields(edited))
        return;
    params_ = edited;
    QDialog::accept();
}

bool TCommParamsDlg::takeFields(TCommParams& p)
{
    Ui::commParamsDlg& u = *ui_;
    const auto rows = numberRows();
    const QString warning = QStringLiteral("Warning");
    // Asked only if the option is both specified and on. After No it is switched off here, so the
    // next OK does not ask again; the row stays ticked.
    if (u.registers32Box->isChecked() && u.registers32Yes->isChecked() &&
        !warn(QStringLiteral("The option \"32 bit registers\" should normally *not* be used.\n"
                             "This feature was implemented in 2014 for xLogic PLC but has been superseded by reading "
                             "\"double registers\" at address 6000 (hex) etc on *even* addresses and enabling the "
                             "\"Word swap\" feature.\n"
                             "Continue with this option ativated?"),
              warning)) {
        u.registers32Yes->setChecked(false);
        return false;
    }
    takeBit(p, u.connectionTypeBox, TCommParams::specConnectionType);
    // An empty selection has index -1 and is stored as 0; cast directly it would become 65535.
    p.connectionType = std::uint16_t(std::max(0, u.connectionTypeCombo->currentIndex()));
    takeBit(p, u.ipAddressBox, TCommParams::specIpAddress);
    const QString host = u.ipAddressEdit->text();
    for (int i = 0; i < host.size(); ++i)
        if (!isHostCharacter(host[i])) {
            if (!warn(QStringLiteral("The specified IP address or host name appears to be invalid.\nPosition: %1\nContinue?")
                          .arg(i),
                      warning))
                return false;
            break;
        }
    // Texts and switches are stored even if their row is unticked, unlike numbers, which then keep
    // the old value.
    p.ipAddress = recordText(u.ipAddressEdit);
    if (!takeNumber(p, rows[0]))
        return false;
    takeBit(p, u.macAddressBox, TCommParams::specMacAddress);
    p.macAddress = recordText(u.macAddressEdit);
    takeBit(p, u.useSppBox, TCommParams::specUseSpp);
    p.useSpp = u.useSppYes->isChecked();
    takeBit(p, u.protocolBox, TCommParams::specProtocol);
    p.protocol = std::uint16_t(std::max(0, u.protocolCombo->currentIndex()));
    if (!takeNumber(p, rows[1]) || !takeNumber(p, rows[2]))
        return false;
    takeBit(p, u.lifeBitBox, TCommParams::specLifeBitEnabled);
    p.lifeBitEnabled = u.lifeBitEnable->isChecked();
    takeBit(p, u.lifeBitAddressBox, TCommParams::specLifeBitAddress);
    p.lifeBitAddress = recordText(u.lifeBitAddressEdit);
    takeBit(p, u.registers32Box, TCommParams::spec32BitRegisters);
    p.use32BitRegisters = u.registers32Yes->isChecked();
    takeBit(p, u.wordSwapBox, TCommParams::specWordSwap);
    p.wordSwap = u.wordSwapYes->isChecked();
    if (!takeNumber(p, rows[3]) || !takeNumber(p, rows[4]) || !takeNumber(p, rows[5]))
        return false;
    // Runs last because it compares the values just taken, and only when port and protocol are
    // both specified.
    if (u.portNumberBox->isChecked() && u.protocolBox->isChecked()) {
        const QString mismatch = QStringLiteral("Possible port / protocol mismatch");
        const int protocol = p.protocol;
        // With protocol 4 and port 503 the user is asked; with 502 the check passes. The codes are
        // positions in the protocol combo box counted from 0, so reordering its entries would
        // break these tests.
        if ((protocol == 4 || protocol == 6 || protocol == 9) && p.portNumber != 502 &&
            !warn(QStringLiteral("Portnumber 502 is *normally* used for Modbus/TCP (Class 0,1,2). Ignore warning?"), mismatch))
            return false;
        if (protocol == 8 && p.portNumber != 102 &&
            !warn(QStringLiteral("Portnumber 102 is *normally* used for Siemens S7 Communication (ISO-on-TCP). Ignore warning?"),
                  mismatch))
            return false;
    }
    return true;
}
