/*
 * Moves a PLC variable's reference between an object and its properties dialog. showVariable loads
 * the controls when the dialog opens and connects the signals that keep dependent fields in step.
 * The take and check functions read typed text back, and an empty optional from them means the
 * input was refused. No state is kept here: it lives in the widgets and the object.
 */
#include "studio/objects/TVariableDlgFields.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TWebAddresses.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TScriptField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <climits>

namespace TVariableDlgFields {

void showVariable(QDialog* dialog, const Controls& c, const TPanelObject& object, int area,
                  int datablock, int address)
{
    fillChannels(c.channel, object.channel());
    fillAreas(c.area, area);
    showDatablock(c.datablock, area, datablock);
    c.address->setText(address < 0 ? QString() : QString::number(address));
    TScriptField::fill(c.script, object.script());
    if (c.byte)
        c.byte->setChecked(TScriptDirectives::typeOverrideByte(object.script()));
    c.deviceId->setText(deviceIdText(object.script()));
    // Connected after the first fill, so filling the lists does not run it. The lambda holds
    // copies of the control pointers and of the stored datablock, so leaving Datablock and coming
    // back shows the stored number again, not one typed meanwhile.
    QObject::connect(c.area, &QComboBox::currentIndexChanged, dialog,
                     [c, datablock](int chosen) { showDatablock(c.datablock, chosen, datablock); });
    QObject::connect(c.script, &QPlainTextEdit::textChanged, dialog, [c] {
        const std::string script = TScriptField::fromEditText(c.script->toPlainText());
        if (c.byte)
            c.byte->setChecked(TScriptDirectives::typeOverrideByte(script));
        c.deviceId->setText(deviceIdText(script));
    });
}

void showFormat(QRadioButton* unsignedRadio, QRadioButton* signedRadio, QRadioButton* floatRadio,
                int format)
{
    // A code other than 1 and 6 is shown as unsigned, so one button is checked for any stored
    // format.
    unsignedRadio->setChecked(format != 1 && format != 6);
    signedRadio->setChecked(format == 1);
    floatRadio->setChecked(format == 6);
}

int chosenFormat(const QRadioButton* unsignedRadio, const QRadioButton* signedRadio, int stored)
{
    return signedRadio->isChecked() ? 1 : unsignedRadio->isChecked() ? 0 : stored;
}

std::optional<std::pair<int, int>> takeRange(QWidget* dialog, QLineEdit* minEdit, QLineEdit* maxEdit)
{
    const auto minimum = TNumberField::take(minEdit, INT_MIN, INT_MAX, dialog);
    if (!minimum)
        return std::nullopt;
    const auto maximum = TNumberField::take(maxEdit, INT_MIN, INT_MAX, dialog);
    if (!maximum)
        return std::nullopt;
    // Equal limits are refused too, so the span is at least 1. It can exceed 32 bits, so callers
    // must subtract in 64 bits.
    if (*minimum >= *maximum) {
        TNumberField::refuse(maxEdit, dialog, QStringLiteral("Max must be higher than min"));
        return std::nullopt;
    }
    return std::pair{*minimum, *maximum};
}

void fillChannels(QComboBox* combo, int channel)
{
    combo->clear();
    for (int i = 0; i < 8; ++i)
        combo->addItem(QString::number(i));
    // The mask keeps the index within the eight entries: 9 selects "1".
    combo->setCurrentIndex(channel & 7);
}

void fillAreas(QComboBox* combo, int area)
{
    combo->clear();
    // The position in this list is the area code that the dialog works with, so the order must
    // stay.
    for (const char* name : {"Default", "Datablock", "I", "M", "Q", "Register", "System", "Local",
                             "AI", "Const", "Objects"})
        combo->addItem(QString::fromLatin1(name));
    // An unknown code selects nothing instead of a wrong area.
    combo->setCurrentIndex(area >= 0 && area <= PLC_AREA_OBJECTS ? area : -1);
}

void showDatablock(QLineEdit* edit, int area, int datablock)
{
    const bool used = area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS;
    edit->setEnabled(used);
    edit->setText(used ? QString::number(datablock) : QString());
}

std::optional<int> checkDatablock(QWidget* dialog, QLineEdit* edit, int area, int current,
                                  const char* objectsMessage, const char* datablockMessage)
{
    if (area == PLC_AREA_DATABLOCK)
        return TNumberField::take(edit, 1, 65535, dialog, QString::fromLatin1(datablockMessage));
    if (area == PLC_AREA_OBJECTS)
        return TNumberField::take(edit, 0, 255, dialog, QString::fromLatin1(objectsMessage));
    // The field is disabled and empty for these areas, so it is not parsed and the stored number
    // survives.
    return current;
}

void takeName(TPanelObject& object, const QString& typed)
{
    // Typing "PUMP1" over "Pump1" therefore leaves the name as it was.
    if (typed.compare(QString::fromLatin1(object.name().c_str()), Qt::CaseInsensitive) != 0)
        object.setName(typed.toLatin1().toStdString());
}

QString deviceIdText(const std::string& script)
{
    const int id = TScriptDirectives::deviceIdOverride(script);
    return id ? QString::number(id) : QString();
}

void connectButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                    const char* anchor)
{
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Copied into the handler, so the click does not depend on the caller's pointer.
    const QString target = QString::fromLatin1(anchor);
    QObject::connect(help, &QPushButton::clicked, dialog, [target] { TWebAddresses::openManual(target); });
}

}  // namespace TVariableDlgFields
