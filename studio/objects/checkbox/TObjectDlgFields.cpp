/*
 * Fills, checks and converts the fields that several properties dialogs have in common. The
 * functions are static and keep no state; what they need comes in as widgets and values. Numbers
 * pass through readUnsigned, and takeDatablock builds on it and on refuse to turn a bad entry into
 * a message and a focused field. Scripts are converted between the editor's line feeds and the
 * stored Latin-1 text.
 */
#include "studio/objects/checkbox/TObjectDlgFields.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/designer/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TScriptDirectives.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

void TObjectDlgFields::fillChannels(QComboBox* box, int channel)
{
    box->clear();
    for (int i = 0; i < 8; ++i)
        box->addItem(QString::number(i));
    // The mask keeps the index within the eight entries: 9 selects channel 1.
    box->setCurrentIndex(channel & 7);
}

void TObjectDlgFields::fillAreas(QComboBox* box, int area)
{
    static const char* const names[] = {"Default",  "Datablock", "I",     "M",     "Q",      "Register",
                                        "System",   "Local",     "AI",    "Const", "Objects"};
    box->clear();
    for (const char* name : names)
        box->addItem(QString::fromLatin1(name));
    // The index is the area code itself, so the names above must keep their order; a code outside
    // 0 to 10 selects nothing.
    box->setCurrentIndex(area >= 0 && area <= 10 ? area : -1);
}

// On false, value is left as it was, so a caller can keep its previous number.
bool TObjectDlgFields::readUnsigned(const QString& text, unsigned max, unsigned& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Checking each character first rejects signs such as "+5", which toULongLong would accept.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok);
    // Parsing in 64 bits lets 4294967296 be compared with max instead of wrapping to 0; a number
    // too long even for that clears ok.
    if (!ok || v > max)
        return false;
    value = unsigned(v);
    return true;
}

QString TObjectDlgFields::deviceIdText(const std::string& script)
{
    const int id = TScriptDirectives::deviceIdOverride(script);
    // An ID of 0 means that the script has no override.
    return id ? QString::number(id) : QString();
}

std::string TObjectDlgFields::scriptText(const QPlainTextEdit* edit)
{
    QString script = edit->toPlainText();
    script.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The cut comes after the line breaks have grown to two characters, so both count towards
    // maxScript.
    return script.toLatin1().left(int(TPanelObject::maxScript)).toStdString();
}

void TObjectDlgFields::setScriptText(QPlainTextEdit* edit, const std::string& script)
{
    edit->setPlainText(QString::fromLatin1(script.c_str()));
}

void TObjectDlgFields::refuse(QWidget* dialog, QWidget* field, const char* text)
{
    TInteraction::current().messageBox(dialog, QString::fromLatin1(text),
                                       QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
    field->setFocus();
}

bool TObjectDlgFields::takeDatablock(QWidget* dialog, QLineEdit* field, int area, int& datablock)
{
    unsigned value = 0;
    if (area == PLC_AREA_DATABLOCK) {
        // In this area 0 is refused as well, while the Objects area below accepts it.
        if (!readUnsigned(field->text(), 65535, value) || value < 1) {
            refuse(dialog, field, "Enter dbbno > 0 and <= 65535");
            return false;
        }
        datablock = int(value);
    } else if (area == PLC_AREA_OBJECTS) {
        if (!readUnsigned(field->text(), 255, value)) {
            refuse(dialog, field, "Enter Id >= 0 and <= 255");
            return false;
        }
        datablock = int(value);
    }
    return true;
}

void TObjectDlgFields::connectButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel,
                                      QPushButton* help, const char* anchor)
{
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The lambda runs long after this call returns, so it keeps its own copy of the anchor text.
    const QString target = QString::fromLatin1(anchor);
    QObject::connect(help, &QPushButton::clicked, dialog, [target] { TWebAddresses::openManual(target); });
}
