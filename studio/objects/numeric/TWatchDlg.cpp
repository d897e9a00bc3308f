/*
 * Loads a numeric variable's stored fields into a Qt form and writes the form back on OK. The
 * constructor fills the widgets first and connects signals afterwards; from then on the update
 * methods keep the enabled fields, range captions and directive marks in step with the buttons and
 * the script. On OK a copy of the numeric fields is checked and stored in stages, and the script
 * goes in before alignment and refit, because both ask the object about its overrides. Settings
 * opened from the form change the object directly, so cancelling the form does not take them back.
 */
#include "studio/objects/numeric/TWatchDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/designer/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TNumberFormattingDlg.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include "ui_watchDlg.h"


namespace {

// The text ends at its first zero byte, because the conversion goes through c_str().
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// An unsigned decimal number, as the dialog's number fields read them.
bool readUnsigned(const QString& text, unsigned long& value)
{
    // Empty or non-numeric text gives false and leaves 0 in value, so callers must test the result
    // before using it. The sign is tested separately because toULong takes "+5" as 5, while these
    // fields accept digits alone: " 12 " reads as 12, "+12" is refused.
    bool ok = false;
    value = text.trimmed().toULong(&ok);
    return ok && !text.trimmed().startsWith(QLatin1Char('-')) && !text.trimmed().startsWith(QLatin1Char('+'));
}

}  // namespace

// The dialog keeps a reference to the object, which must outlive it.
TWatchDlg::TWatchDlg(TNumericVariable& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::watchDlg>())
{
    ui_->setupUi(this);
    // The captions are saved before updateRanges first runs. It builds each label from the saved
    // text, so a range replaces the previous one instead of being added behind it.
    unsignedCaption_ = ui_->unsignedRadio->text();
    signedCaption_ = ui_->signedRadio->text();
    const TNumericFields& f = object.numericFields();
    const TTextFields& t = object.fields();
    // The combo index doubles as the area code, here and in accept, so the entries must stay in
    // the order of the codes. An area beyond PLC_AREA_OBJECTS shows the first entry.
    ui_->areaCombo->setCurrentIndex(f.area <= PLC_AREA_OBJECTS ? f.area : 0);
    if ((f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS) && f.datablock > 0)
        ui_->datablockEdit->setText(QString::number(f.datablock));
    ui_->channelCombo->setCurrentIndex(object.channel());
    if (object.deviceIdOverride())
        ui_->deviceIdEdit->setText(QString::number(object.deviceIdOverride()));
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
    // A negative id means that there is none and is not written to the field; accept turns text
    // that is no number back into -1.
    if (object.numericId() >= 0)
        ui_->objectIdEdit->setText(QString::number(object.numericId()));
    ui_->designationBox->setChecked(f.showDesignation);
    ui_->typeBox->setChecked(f.showType);
    ui_->commentBox->setChecked(f.showComment);
    ui_->nameEdit->setText(latin1(object.name()));
    TScriptField::fill(ui_->scriptEdit, object.script());
    // No signal is connected yet, so filling the widgets has triggered none of these updates and
    // they are called once by hand.
    updateDirectiveMarks();
    updateRanges();
    updateEnabling();

    // Every radio button in the form is connected, since a change of format decides which option
    // fields make sense. A switch emits toggled twice, for the button going off and the one going
    // on; the second run merely sets the same states again.
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::toggled, this, &TWatchDlg::updateEnabling);
    connect(ui_->areaCombo, &QComboBox::currentIndexChanged, this, &TWatchDlg::updateEnabling);
    connect(ui_->doubleBox, &QCheckBox::toggled, this, &TWatchDlg::updateRanges);
    // The script can hold the byte directive, which affects both the marks and the ranges shown
    // beside the integer formats.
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

// Defined here because Ui::watchDlg is only declared in the header, and unique_ptr needs the
// complete type to delete it.
TWatchDlg::~TWatchDlg() = default;

// Reverse of selectedFormat. Three radio buttons stand for two codes each, and a check box tells
// the two apart: asciiLowFirst checks asciiRadio and lowByteFirstBox, and selectedFormat reads
// that pair back as asciiLowFirst. A new code needs an entry in both methods.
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
    // An unknown code leaves the radio buttons as they are, but the three option boxes are still
    // cleared below.
    if (radio)
        radio->setChecked(true);
    ui_->lowByteFirstBox->setChecked(format == TValueFormat::asciiLowFirst);
    ui_->reversedBox->setChecked(format == TValueFormat::stringReversed);
    ui_->showMsBox->setChecked(format == TValueFormat::timeOfDayMs);
}

// The option boxes count only together with their own radio button, so a tick left in a disabled
// box has no effect on the result.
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

// Disabling a field keeps its content, so switching the format back and forth loses nothing. The
// conditions for the datablock and the maximum length match those under which accept checks these
// fields; change them together, or accept could refuse a field the user cannot edit.
void TWatchDlg::updateEnabling()
{
    Ui::watchDlg& u = *ui_;
    const int area = u.areaCombo->currentIndex();
    u.datablockEdit->setEnabled(area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS);
    u.settingsButton->setEnabled(u.hexRadio->isChecked() || u.floatRadio->isChecked() || u.physRadio->isChecked() ||
                                 u.unsignedFixedRadio->isChecked() || u.signedFixedRadio->isChecked());
    // The casts give the list one element type, which the braces need to be deduced.
    for (QWidget* w : {static_cast<QWidget*>(u.sourceEdit), static_cast<QWidget*>(u.defaultEdit),
                       static_cast<QWidget*>(u.oemBox)})
        w->setEnabled(u.textRadio->isChecked());
    u.maxLengthEdit->setEnabled(u.stringRadio->isChecked());
    u.reversedBox->setEnabled(u.stringRadio->isChecked());
    u.showMsBox->setEnabled(u.timeRadio->isChecked());
    u.lowByteFirstBox->setEnabled(u.asciiRadio->isChecked());
}

// The 32-bit box wins over the byte directive: with both set, the unsigned caption ends in (0 -
// 4294967295), not (0 - 255). The text is for display; accept does not check values against it.
void TWatchDlg::updateRanges()
{
    const bool byte = TScriptDirectives::typeOverrideByte(ui_->scriptEdit->toPlainText().toLatin1().toStdString());
    QString unsignedRange = QStringLiteral("(0 - 65535)"), signedRange = QStringLiteral("(-32768 - 32767)");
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

// The byte box and the device id mirror the script as it stands in the editor, not the script
// stored in the object. An id of 0 means no override and empties the field.
void TWatchDlg::updateDirectiveMarks()
{
    const std::string script = TScriptField::fromEditText(ui_->scriptEdit->toPlainText());
    ui_->byteBox->setChecked(TScriptDirectives::typeOverrideByte(script));
    const int id = TScriptDirectives::deviceIdOverride(script);
    ui_->deviceIdEdit->setText(id ? QString::number(id) : QString());
}

void TWatchDlg::openSettings()
{
    // Physical scaling is edited in the object itself, and is created first when the object has
    // none. The other formats go through the copy below.
    if (ui_->physRadio->isChecked()) {
        if (!object_.phys())
            object_.setPhys(std::make_unique<TPhysScaling>());
        object_.phys()->edit(true, this);
        return;
    }
    TNumericFields f = object_.numericFields();
    // The formatting dialog is given the number part of the local copy, and the copy is stored
    // only on Accepted. Since accept starts from the object's current fields, settings stored here
    // survive the later OK.
    TNumberFormattingDlg dlg(f.number, this);
    if (dlg.exec() == QDialog::Accepted)
        object_.setNumericFields(f);
}

// Without a text no message appears and the focus alone shows which field was refused; without a
// caption the program name is used. The result is false in all cases, and accept discards it by
// the cast to void.
bool TWatchDlg::fail(QWidget* field, const QString& text, const QString& caption)
{
    if (!text.isEmpty())
        TInteraction::current().messageBox(this, text,
                                           caption.isEmpty() ? QString::fromLatin1(TInteraction::programName) : caption,
                                           MB_OK | MB_ICONSTOP);
    if (field)
        field->setFocus();
    return false;
}

void TWatchDlg::accept()
{
    Ui::watchDlg& u = *ui_;
    TNumericFields f = object_.numericFields();
    // The old format, width and byte override are kept for the refit decision at the end, because
    // the object itself is changed step by step from here on.
    const TNumericFields before = f;
    const bool byteBefore = object_.byteOverride();
    const auto takeOver = [&] { object_.setNumericFields(f); };

    object_.setChannel(u.channelCombo->currentIndex());
    f.area = u.areaCombo->currentIndex();
    takeOver();
    // n is reused by the numeric checks below, each of which reads its own field before using it.
    unsigned long n = 0;
    // The same edit field has two ranges: a datablock runs from 1 to 65535, an object id from 0 to
    // 255. For other areas the text is not read and the stored number stays.
    if (f.area == PLC_AREA_DATABLOCK) {
        if (!readUnsigned(u.datablockEdit->text(), n) || n < 1 || n > 65535)
            return void(fail(u.datablockEdit, QStringLiteral("Enter datablock > 0 and <= 65535")));
        f.datablock = int(n);
        takeOver();
    } else if (f.area == PLC_AREA_OBJECTS) {
        if (!readUnsigned(u.datablockEdit->text(), n) || n > 255)
            return void(fail(u.datablockEdit, QStringLiteral("Enter Id >= 0 and <= 255")));
        f.datablock = int(n);
        takeOver();
    }
    // The upper bound makes the cast to 16 bits lossless: 65535 passes and 65536 is refused. No
    // text is given, so the user sees just the focus move.
    if (!readUnsigned(u.addressEdit->text(), n) || n >= 65536)
        return void(fail(u.addressEdit));
    f.address = std::uint16_t(n);
    takeOver();
    // -1 must be caught before the cast, which would turn it into the format code 65535.
    const int format = selectedFormat();
    if (format < 0)
        return void(fail(nullptr, QStringLiteral("No format selected"), QStringLiteral("Error")));
    f.format = std::uint16_t(format);
    takeOver();
    if (u.stringRadio->isChecked()) {
        // The stored length keeps its old value under other formats, as the field is checked and
        // read for strings alone.
        if (!readUnsigned(u.maxLengthEdit->text(), n) || n < 1 || n > 254) {
            TInteraction::current().beep();
            return void(fail(u.maxLengthEdit));
        }
        f.stringLength = int(n);
        takeOver();
    }
    if (u.textRadio->isChecked()) {
        const QString name = u.sourceEdit->text();
        // The split is at the last dot and the extension keeps it: "a.b.txt" gives the base "a.b"
        // and ".txt". A name without a dot has an empty extension and fails the second check, as
        // does ".TXT".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? name : name.left(dot);
        const QString extension = dot < 0 ? QString() : name.mid(dot);
        if (base.size() > 8)
            return void(fail(u.sourceEdit, QStringLiteral("Length of 'Source' (with out extension) must not exceed 8 characters.")));
        if (extension != QLatin1String(".txt"))
            return void(fail(u.sourceEdit, QStringLiteral("Extension for 'Source' must be '.txt' in lowercase.")));
    }
    // From here on f is changed without takeOver, so these values reach the object only with the
    // final setNumericFields. If the script is refused below, they are dropped, while the fields
    // checked above stay stored.
    f.textFile = u.sourceEdit->text().toLatin1().toStdString();
    f.defaultText = u.defaultEdit->text().toLatin1().toStdString();
    f.oem = u.oemBox->isChecked();
    TTextFields t = object_.fields();
    t.fit = u.fitBox->isChecked();
    f.password = u.passwordBox->isChecked();
    // An empty optional means the script was not taken, and the dialog stays open. An empty script
    // is still a value and gets stored. This is the last step that can refuse.
    const std::optional<std::string> script = TScriptField::take(u.scriptEdit, object_.script(), 256, this);
    if (!script)
        return;
    object_.setScript(*script);
    f.use32Bit = u.doubleBox->isChecked();
    f.allowChange = u.allowChangeBox->isChecked();
    f.showDesignation = u.designationBox->isChecked();
    f.showType = u.typeBox->isChecked();
    f.showComment = u.commentBox->isChecked();
    bool idOk = false;
    const int id = u.objectIdEdit->text().trimmed().toInt(&idOk);
    object_.setNumericId(idOk ? id : -1);
    const std::string name = u.nameEdit->text().toLatin1().toStdString();
    // The name is set only when it differs by more than letter case, so changing "Pump" to "PUMP"
    // keeps "Pump".
    if (QString::fromStdString(name).compare(QString::fromStdString(object_.name()), Qt::CaseInsensitive) != 0)
        object_.setName(name);
    object_.setVisibleFlag(true);

    // Alignment follows the format; the directives override it, left over centre over right.
    if (format == TValueFormat::text || format == TValueFormat::asciiHighFirst || format == TValueFormat::asciiLowFirst)
        t.alignment = TTextFields::alignLeft;
    else if (format == TValueFormat::string || format == TValueFormat::stringReversed)
        t.alignment = TTextFields::alignCenter;
    else
        t.alignment = TTextFields::alignRight;
    // These questions go to the object, which already holds the new script. The last match wins,
    // so the order of the three tests sets the precedence.
    if (object_.hasAlignRight())
        t.alignment = TTextFields::alignRight;
    if (object_.hasAlignCenter())
        t.alignment = TTextFields::alignCenter;
    if (object_.hasAlignLeft())
        t.alignment = TTextFields::alignLeft;
    const std::string shown = t.text;
    object_.setFields(t);
    object_.setText(shown);
    object_.setNumericFields(f);
    // The refit comes after all fields are stored. It needs the fit box and a changed format,
    // width or byte override; ticking the fit box alone does not cause one.
    if (t.fit && (f.format != before.format || f.use32Bit != before.use32Bit || object_.byteOverride() != byteBefore))
        object_.refitToSample();
    QDialog::accept();
}
