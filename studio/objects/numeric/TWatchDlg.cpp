/*
 * Edits the settings of one Numeric variable. The constructor copies the object's values into the
 * widgets and keeps working copies of the PHYS scaling and the number format, which the settings
 * button edits. Changes in the widgets refresh captions, marks and enabled states but do not reach
 * the object. accept checks the fields, then stores script, text fields and numeric fields in an
 * order that matters, since alignment and value width depend on the script. Cancelling drops the
 * working copies.
 */
#include "studio/objects/numeric/TWatchDlg.h"

#include "platform/WinTypes.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TNumberFormattingDlg.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include "ui_watchDlg.h"

using TVariableDlgFields::checkDatablock;
using TVariableDlgFields::takeName;

namespace {

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

}  // namespace

// An object without a PHYS record starts from a default scaling. The copies keep the settings
// dialogs away from the object until OK.
TWatchDlg::TWatchDlg(TNumericVariable& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::watchDlg>()),
      phys_(object.phys() ? *object.phys() : TPhysScaling()), number_(object.numericFields().number)
{
    ui_->setupUi(this);
    // The plain captions are kept before updateRanges appends a range; without them the ranges
    // would pile up at each update.
    unsignedCaption_ = ui_->unsignedRadio->text();
    signedCaption_ = ui_->signedRadio->text();
    const TNumericFields& f = object.numericFields();
    const TTextFields& t = object.fields();
    // The list position is the area number itself. An area beyond the last one selects the first
    // entry.
    ui_->areaCombo->setCurrentIndex(f.area <= PLC_AREA_OBJECTS ? f.area : 0);
    // The datablock appears just for the two areas that use it, and 0 is shown as an empty field.
    if ((f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS) && f.datablock > 0)
        ui_->datablockEdit->setText(QString::number(f.datablock));
    ui_->channelCombo->setCurrentIndex(object.channel());
    if (object.deviceIdOverride())
        ui_->deviceIdEdit->setText(QString::number(object.deviceIdOverride()));
    // The value for no address is shown as an empty field, which accept turns back into noAddress.
    if (f.address != TNumericFields::noAddress)
        ui_->addressEdit->setText(QString::number(f.address));
    ui_->doubleBox->setChecked(f.use32Bit);
    selectFormat(f.format);
    ui_->sourceEdit->setText(latin1(f.textFile));
    ui_->defaultEdit->setText(latin1(f.defaultText));
    ui_->oemBox->setChecked(f.oem);
    ui_->maxLengthEdit->setText(QString::number(f.stringLength));
    ui_->allowChangeBox->setChecked(f.allowChange);
    ui_->fitBox->setChecked(t.fit);
    ui_->passwordBox->setChecked(f.password);
    TObjectIdField::fill(ui_->objectIdEdit, object.numericId());
    ui_->designationBox->setChecked(f.showDesignation);
    ui_->typeBox->setChecked(f.showType);
    ui_->commentBox->setChecked(f.showComment);
    ui_->nameEdit->setText(latin1(object.name()));
    TScriptField::fill(ui_->scriptEdit, object.script());
    // The derived states are computed once by hand, because the signals are connected below and
    // filling the widgets has not triggered anything.
    updateDirectiveMarks();
    updateRanges();
    updateEnabling();

    // A change of format toggles two buttons and so calls updateEnabling twice; it just derives
    // states from the widgets, so repeating it does no harm. Searching the children covers radio
    // buttons added to the form later.
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::toggled, this, &TWatchDlg::updateEnabling);
    connect(ui_->areaCombo, &QComboBox::currentIndexChanged, this, &TWatchDlg::updateEnabling);
    connect(ui_->doubleBox, &QCheckBox::toggled, this, &TWatchDlg::updateRanges);
    // Typing can add or remove the byte directive, which changes both the marks and the value
    // ranges.
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, [this] {
        updateDirectiveMarks();
        updateRanges();
    });
    connect(ui_->settingsButton, &QPushButton::clicked, this, &TWatchDlg::openSettings);
    connect(ui_->okButton, &QPushButton::clicked, this, &TWatchDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TWatchDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [] { TWebAddresses::openManual(QStringLiteral("#objects-numeric-variable")); });
}

TWatchDlg::~TWatchDlg() = default;

// Inverse of selectedFormat. Three radio buttons stand for two formats each, and a check box
// beside them tells the two apart: asciiLowFirst, for example, is the ASCII button with the
// low-byte box checked. An unknown format leaves the radio buttons as they are.
void TWatchDlg::selectFormat(int format)
{
    QRadioButton* radio = nullptr;
    switch (format) {
    case TValueFormat::unsignedInteger: radio = ui_->unsignedRadio; break;
    case TValueFormat::signedInteger: radio = ui_->signedRadio; break;
    case TValueFormat::phys: radio = ui_->physRadio; break;
    case TValueFormat::text: radio = ui_->textRadio; break;
    case TValueFormat::asciiHighFirst:
    case TValueFormat::asciiLowFirst: radio = ui_->asciiRadio; break;
    case TValueFormat::floatingPoint: radio = ui_->floatRadio; break;
    case TValueFormat::hexadecimal: radio = ui_->hexRadio; break;
    case TValueFormat::string:
    case TValueFormat::stringReversed: radio = ui_->stringRadio; break;
    case TValueFormat::timeOfDay:
    case TValueFormat::timeOfDayMs: radio = ui_->timeRadio; break;
    case TValueFormat::unsignedFixed: radio = ui_->unsignedFixedRadio; break;
    case TValueFormat::signedFixed: radio = ui_->signedFixedRadio; break;
    case TValueFormat::unixTime: radio = ui_->unixRadio; break;
    default: break;
    }
    if (radio)
        radio->setChecked(true);
    // Set for each format, so a box belonging to another format is cleared.
    ui_->lowByteFirstBox->setChecked(format == TValueFormat::asciiLowFirst);
    ui_->reversedBox->setChecked(format == TValueFormat::stringReversed);
    ui_->showMsBox->setChecked(format == TValueFormat::timeOfDayMs);
}

// A check box counts just while its own radio button is selected, so a mark left from an earlier
// choice has no effect. The result is -1 when no button is selected, and accept refuses that.
int TWatchDlg::selectedFormat() const
{
    const Ui::watchDlg& u = *ui_;
    if (u.unsignedRadio->isChecked()) return TValueFormat::unsignedInteger;
    if (u.signedRadio->isChecked()) return TValueFormat::signedInteger;
    if (u.physRadio->isChecked()) return TValueFormat::phys;
    if (u.textRadio->isChecked()) return TValueFormat::text;
    if (u.asciiRadio->isChecked())
        return u.lowByteFirstBox->isChecked() ? TValueFormat::asciiLowFirst : TValueFormat::asciiHighFirst;
    if (u.floatRadio->isChecked()) return TValueFormat::floatingPoint;
    if (u.hexRadio->isChecked()) return TValueFormat::hexadecimal;
    if (u.stringRadio->isChecked())
        return u.reversedBox->isChecked() ? TValueFormat::stringReversed : TValueFormat::string;
    if (u.timeRadio->isChecked())
        return u.showMsBox->isChecked() ? TValueFormat::timeOfDayMs : TValueFormat::timeOfDay;
    if (u.unsignedFixedRadio->isChecked()) return TValueFormat::unsignedFixed;
    if (u.signedFixedRadio->isChecked()) return TValueFormat::signedFixed;
    if (u.unixRadio->isChecked()) return TValueFormat::unixTime;
    return -1;
}

// Changes what can be edited, not what is stored: a disabled field keeps its content, and accept
// still reads source and default text from theirs.
void TWatchDlg::updateEnabling()
{
    Ui::watchDlg& u = *ui_;
    const int area = u.areaCombo->currentIndex();
    u.datablockEdit->setEnabled(area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS);
    // These five formats have settings to open: the PHYS scaling for one and the number format for
    // the other four.
    u.settingsButton->setEnabled(u.hexRadio->isChecked() || u.floatRadio->isChecked() || u.physRadio->isChecked() ||
                                 u.unsignedFixedRadio->isChecked() || u.signedFixedRadio->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(u.sourceEdit), static_cast<QWidget*>(u.defaultEdit),
                       static_cast<QWidget*>(u.oemBox)})
        w->setEnabled(u.textRadio->isChecked());
    u.maxLengthEdit->setEnabled(u.stringRadio->isChecked());
    u.reversedBox->setEnabled(u.stringRadio->isChecked());
    u.showMsBox->setEnabled(u.timeRadio->isChecked());
    u.lowByteFirstBox->setEnabled(u.asciiRadio->isChecked());
}

void TWatchDlg::updateRanges()
{
    const bool byte = TScriptDirectives::typeOverrideByte(ui_->scriptEdit->toPlainText().toLatin1().toStdString());
    QString unsignedRange = QStringLiteral("(0 - 65535)"), signedRange = QStringLiteral("(-32768 - 32767)");
    // The 32-bit box is tested before the byte directive, the same precedence as in valueWidth, so
    // the captions name the range that will be in force.
    if (ui_->doubleBox->isChecked()) {
        unsignedRange = QStringLiteral("(0 - 4294967295)");
        signedRange = QString::fromUtf8("\u00B12147483647");
    } else if (byte) {
        unsignedRange = QStringLiteral("(0 - 255)");
        signedRange = QStringLiteral("(-128 - 127)");
    }
    ui_->unsignedRadio->setText(unsignedCaption_ + QLatin1Char(' ') + unsignedRange);
    ui_->signedRadio->setText(signedCaption_ + QLatin1Char(' ') + signedRange);
}

// The byte mark and the device ID are displays of what the script says. accept does not read these
// two widgets, so the script is the one place to change them. An ID of 0 means no override and
// leaves the field empty.
void TWatchDlg::updateDirectiveMarks()
{
    const std::string script = TScriptField::fromEditText(ui_->scriptEdit->toPlainText());
    ui_->byteBox->setChecked(TScriptDirectives::typeOverrideByte(script));
    const int id = TScriptDirectives::deviceIdOverride(script);
    ui_->deviceIdEdit->setText(id ? QString::number(id) : QString());
}

void TWatchDlg::openSettings()
{
    if (ui_->physRadio->isChecked())
        physEdited_ = phys_.edit(true, this) || physEdited_;
    else
        TNumberFormattingDlg(number_, this).exec();
}

void TWatchDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the object as it was.
    Ui::watchDlg& u = *ui_;
    // Starts from the stored fields, so values that are not taken over below keep their old
    // content.
    TNumericFields f = object_.numericFields();
    const TNumericFields before = f;
    // Has to be read before setScript, because the byte directive is part of the script and the
    // old state is needed for the comparison at the end.
    const bool byteBefore = object_.byteOverride();

    f.area = u.areaCombo->currentIndex();
    const auto datablock = checkDatablock(this, u.datablockEdit, f.area, f.datablock, "Enter Id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    // An empty field is no address, as a stored one shows.
    const auto address = TNumberField::take(u.addressEdit, 0, 65535, this, {}, TNumericFields::noAddress);
    if (!address)
        return;
    f.address = std::uint16_t(*address);
    const int format = selectedFormat();
    // The test has to precede the cast: -1 as a 16-bit number would become 65535 and be stored as
    // a format.
    if (format < 0) {
        TInteraction::current().messageBox(this, QStringLiteral("No format selected"), QStringLiteral("Error"),
                                           MB_OK | MB_ICONSTOP);
        return;
    }
    f.format = std::uint16_t(format);
    // The length is checked for string formats alone. With another format the stored length is
    // kept, and a bad entry in the disabled field does not block OK.
    if (u.stringRadio->isChecked()) {
        const auto length = TNumberField::take(u.maxLengthEdit, 1, TNumericFields::maxStringLength, this);
        if (!length)
            return;
        f.stringLength = *length;
    }
    // Up to 8 characters and ".txt" make at most 12, which fits textFileSize with its end byte.
    // "larmtext.txt" splits at position 8 and passes; "larmtext.TXT" fails for its case, and a
    // name without a dot fails for its empty extension. The check applies to the text format
    // alone; otherwise setNumericFields cuts a longer name.
    if (u.textRadio->isChecked()) {
        const QString name = u.sourceEdit->text();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? name : name.left(dot);
        const QString extension = dot < 0 ? QString() : name.mid(dot);
        if (base.size() > 8)
            return TNumberField::refuse(
                u.sourceEdit, this, QStringLiteral("Length of 'Source' (with out extension) must not exceed 8 characters."));
        if (extension != QLatin1String(".txt"))
            return TNumberField::refuse(u.sourceEdit, this,
                                        QStringLiteral("Extension for 'Source' must be '.txt' in lowercase."));
    }
    const std::optional<std::string> script =
        TScriptField::take(u.scriptEdit, object_.script(), TPanelObject::maxScript, this);
    // Tests for a refusal, not for an empty script: an empty text is a valid result and is stored.
    if (!script)
        return;
    const auto id = TObjectIdField::take(u.objectIdEdit, this);
    if (!id)
        return;
    f.textFile = u.sourceEdit->text().toLatin1().toStdString();
    f.defaultText = u.defaultEdit->text().toLatin1().toStdString();
    f.oem = u.oemBox->isChecked();
    f.password = u.passwordBox->isChecked();
    f.use32Bit = u.doubleBox->isChecked();
    f.allowChange = u.allowChangeBox->isChecked();
    f.showDesignation = u.designationBox->isChecked();
    f.showType = u.typeBox->isChecked();
    f.showComment = u.commentBox->isChecked();
    f.number = number_;

    // From here on nothing can refuse. The script is stored early because the alignment directives
    // and the byte override are asked from the object further down.
    object_.setChannel(u.channelCombo->currentIndex());
    object_.setScript(*script);
    object_.setNumericId(*id);
    takeName(object_, u.nameEdit->text());
    object_.setVisibleFlag(true);
    // Replaced just after an accepted edit. Otherwise the object keeps its own record, and one
    // that had none does not get the default working copy.
    if (physEdited_)
        object_.setPhys(std::make_unique<TPhysScaling>(phys_));
    // Taken from the object as a whole, so fields without a widget here survive the setFields
    // call.
    TTextFields t = object_.fields();
    t.fit = u.fitBox->isChecked();
    // Alignment follows the format; the directives override it, left over centre over right.
    if (format == TValueFormat::text || format == TValueFormat::asciiHighFirst || format == TValueFormat::asciiLowFirst)
        t.alignment = TTextFields::alignLeft;
    else if (format == TValueFormat::string || format == TValueFormat::stringReversed)
        t.alignment = TTextFields::alignCenter;
    else
        t.alignment = TTextFields::alignRight;
    if (object_.hasAlignRight())
        t.alignment = TTextFields::alignRight;
    if (object_.hasAlignCenter())
        t.alignment = TTextFields::alignCenter;
    if (object_.hasAlignLeft())
        t.alignment = TTextFields::alignLeft;
    const std::string shown = t.text;
    object_.setFields(t);
    object_.setText(shown);
    // Comes before the refit, since the sample is chosen by the stored format and width. It also
    // forces the next refresh to render the value with the new settings.
    object_.setNumericFields(f);
    // The size changes just when the format or the width did, so other edits leave it alone. Going
    // from 16 to 32 bits in hexadecimal, for instance, changes the sample from "0xFFFF" to
    // "0xFFFFFFFF". The byte override is compared too, because a script edit alone can change the
    // width.
    if (t.fit && (f.format != before.format || f.use32Bit != before.use32Bit || object_.byteOverride() != byteBefore))
        object_.refitToSample();
    // Closes with the result that openPropertiesDialog waits for, so it stands after the last
    // store.
    QDialog::accept();
}
