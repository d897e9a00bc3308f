/*
 * Moves values between a properties dialog's controls and a panel object, and checks what was
 * typed. showVariable fills the controls first and connects the signals afterwards, so the
 * handlers react only to later changes. The number parsers return nothing for bad input;
 * checkDatablock turns that into a message and puts the focus on the field, while takeNumericId
 * turns it into -1. Script text crosses between the edit's line feeds and the stored carriage
 * return-line feed pairs in scriptText and showScript, which must stay each other's counterpart.
 */
#include "studio/objects/TVariableDlgFields.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/designer/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TScriptDirectives.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <climits>

namespace TVariableDlgFields {

void showVariable(QDialog* dialog, const Controls& c, const TPanelObject& object, int area,
                  int datablock, int address)
{
    fillChannels(c.channel, object.channel());
    fillAreas(c.area, area);
    showDatablock(c.datablock, area, datablock);
    c.address->setText(address < 0 ? QString() : QString::number(address));
    showScript(c.script, object.script());
    if (c.byte)
        c.byte->setChecked(TScriptDirectives::typeOverrideByte(object.script()));
    c.deviceId->setText(deviceIdText(object.script()));
    // The handlers copy the control pointers and the original datablock number. Switching to an
    // area without a datablock and back therefore shows that original number, not one typed in
    // between. With the dialog as context the connections end when it is destroyed.
    QObject::connect(c.area, &QComboBox::currentIndexChanged, dialog,
                     [c, datablock](int chosen) { showDatablock(c.datablock, chosen, datablock); });
    QObject::connect(c.script, &QPlainTextEdit::textChanged, dialog, [c] {
        const std::string script = scriptText(c.script);
        if (c.byte)
            c.byte->setChecked(TScriptDirectives::typeOverrideByte(script));
        c.deviceId->setText(deviceIdText(script));
    });
}

void showFormat(QRadioButton* unsignedRadio, QRadioButton* signedRadio, QRadioButton* floatRadio,
                int format)
{
    // Codes other than 1 and 6 fall back to unsigned, so one radio button is chosen for any
    // format.
    unsignedRadio->setChecked(format != 1 && format != 6);
    signedRadio->setChecked(format == 1);
    floatRadio->setChecked(format == 6);
}

void fillChannels(QComboBox* combo, int channel)
{
    combo->clear();
    for (int i = 0; i < 8; ++i)
        combo->addItem(QString::number(i));
    // The mask keeps the index inside the eight items; a channel of 9 would select 1.
    combo->setCurrentIndex(channel & 7);
}

void fillAreas(QComboBox* combo, int area)
{
    combo->clear();
    for (const char* name : {"Default", "Datablock", "I", "M", "Q", "Register", "System", "Local",
                             "AI", "Const", "Objects"})
        combo->addItem(QString::fromLatin1(name));
    // An area code outside the list leaves the combo without a selection instead of showing a
    // wrong name.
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
    // The field is disabled and empty for these areas, so its text is not parsed and the number in
    // use is kept.
    if (area != PLC_AREA_DATABLOCK && area != PLC_AREA_OBJECTS)
        return current;
    const auto number = unsignedNumber(edit->text());
    const bool datablock = area == PLC_AREA_DATABLOCK;
    if (number && (datablock ? (*number >= 1 && *number <= 65535) : *number <= 255))
        return int(*number);
    refuse(dialog, edit, QString::fromLatin1(datablock ? datablockMessage : objectsMessage));
    return std::nullopt;
}

std::optional<unsigned long> unsignedNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Requiring a leading digit turns away signs, so neither "-1" nor "+5" gets as far as the
    // conversion.
    if (t.isEmpty() || !t[0].isDigit())
        return std::nullopt;
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok);
    // The limit is 32 bits, so the cast loses nothing even where unsigned long is that narrow.
    if (!ok || v > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<unsigned long>(v);
}

std::optional<unsigned long> unsignedNumber(const QString& text, unsigned long max)
{
    const auto v = unsignedNumber(text);
    return v && *v <= max ? v : std::nullopt;
}

std::optional<int> signedNumber(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

std::string scriptText(const QPlainTextEdit* edit, int maxLength)
{
    // The edit gives line feeds; scripts end a comment only at a carriage return.
    QString script = edit->toPlainText();
    // Line feeds are expanded before the cut, so each line break counts as two characters towards
    // maxLength.
    script.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return script.toLatin1().left(maxLength).toStdString();
}

void showScript(QPlainTextEdit* edit, const std::string& script)
{
    QString text = QString::fromLatin1(script.c_str());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(text);
}

void takeName(TPanelObject& object, const QString& typed)
{
    if (typed.compare(QString::fromLatin1(object.name().c_str()), Qt::CaseInsensitive) != 0)
        object.setName(typed.toLatin1().toStdString());
}

void takeNumericId(TPanelObject& object, const QString& typed)
{
    // Ten characters are enough for the largest 32-bit number, 4294967295. Text that does not
    // parse, or a number from noStoredId up, is stored as -1.
    const auto id = unsignedNumber(typed.left(10));
    object.setNumericId(id && *id < TPanelObject::noStoredId ? int(*id) : -1);
}

QString deviceIdText(const std::string& script)
{
    const int id = TScriptDirectives::deviceIdOverride(script);
    return id ? QString::number(id) : QString();
}

void stop(QWidget* dialog, const QString& text)
{
    TInteraction::current().messageBox(dialog, text, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
}

void refuse(QWidget* dialog, QWidget* field, const QString& text)
{
    stop(dialog, text);
    field->setFocus();
}

void connectButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                    const char* anchor)
{
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The handler keeps its own QString, so it does not depend on how long the anchor pointer
    // stays valid.
    const QString target = QString::fromLatin1(anchor);
    QObject::connect(help, &QPushButton::clicked, dialog, [target] { TWebAddresses::openManual(target); });
}

}  // namespace TVariableDlgFields
