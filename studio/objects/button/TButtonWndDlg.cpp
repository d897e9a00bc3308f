/*
 * Lets the user edit one button object in the designer. The constructor fills the controls from
 * the object's fields, and signals then keep dependent controls in step with the chosen area,
 * action and button kind. Lamp and image settings are edited in two sub-dialogs that work on
 * settings_, while everything else stays in the controls until OK. accept() gathers it all into a
 * working copy of the fields, has takeArguments() check the two argument boxes, compiles the
 * script and only then changes the object. The same two argument boxes serve all actions, so their
 * labels, contents and limits depend on the action selected.
 */
#include "studio/objects/button/TButtonWndDlg.h"

#include "platform/WinTypes.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/button/TImageBtnDialog.h"
#include "studio/objects/button/TLampBtnAnimateDlg.h"

#include "ui_ButtonWndDlg.h"

#include <QFileInfo>

namespace {

using namespace TButtonActions;

// Reads up to the first NUL, because the text is passed as a C string.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// Characters outside Latin-1 do not survive this conversion.
std::string toLatin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Expects bare line feeds, as the edit control delivers them; text that already held CR LF would
// end up with a doubled CR.
QString withCrLf(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Counterpart of withCrLf for showing stored text: "A\r\nB" goes into the edit control as "A\nB".
QString withoutCr(QString text)
{
    text.remove(QLatin1Char('\r'));
    return text;
}

}  // namespace

// The order matters: the combo index is stored as the area number and compared with the PLC_AREA
// constants, so a name inserted in the middle would shift the meaning of the entries after it.
QStringList TButtonWndDlg::areaNames()
{
    return {QStringLiteral("Default"), QStringLiteral("Datablock"), QStringLiteral("I"), QStringLiteral("M"),
            QStringLiteral("Q"),       QStringLiteral("Register"),  QStringLiteral("System"), QStringLiteral("Local"),
            QStringLiteral("AI"),      QStringLiteral("Const"),     QStringLiteral("Objects")};
}

TButtonWndDlg::TButtonWndDlg(TButtonObject& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::ButtonWndDlg>()), settings_(object.fields())
{
    ui_->setupUi(this);
    // Needed before showAction() below, which formats the bit address with it.
    pageFormat_ = TAddressFormat::formatOfHolder(&object);
    const TButtonFields& f = object.fields();
    ui_->textEdit->setPlainText(withoutCr(latin1(f.text)));
    ui_->multiLineBox->setChecked(f.multiLine);
    for (int c = 0; c < 8; ++c)
        ui_->channelCombo->addItem(QString::number(c));
    ui_->channelCombo->setCurrentIndex(object.channel());
    ui_->areaCombo->addItems(areaNames());
    // An area beyond the list leaves the combo without a selection; accept() then takes it as
    // index 0, Default.
    ui_->areaCombo->setCurrentIndex(f.area <= PLC_AREA_OBJECTS ? f.area : -1);
    showArea(f.area);
    connect(ui_->areaCombo, &QComboBox::currentIndexChanged, this, [this](int area) { showArea(area); });
    TScriptField::fill(ui_->scriptEdit, object.script());
    for (int a = 0; a < TButtonActions::count; ++a)
        ui_->actionCombo->addItem(QString::fromLatin1(name(a)));
    ui_->actionCombo->setCurrentIndex(f.action < TButtonActions::count ? f.action : 0);
    // Runs after the area combo is set, since a bit address is formatted for the area selected
    // there.
    showAction(f.action);
    ui_->passwordEdit->setEnabled(f.action == ChangePanel || f.action == OpenTerminal);
    connect(ui_->actionCombo, &QComboBox::currentIndexChanged, this, [this](int action) {
        showAction(action);
        updatePassword(action);
    });
    ui_->hideBox->setChecked(!object.isVisibleFlag());
    ui_->passwordEdit->setText(latin1(f.password));
    ui_->functionKeyCombo->addItem(QStringLiteral("None"));
    for (int k = 1; k <= 12; ++k)
        ui_->functionKeyCombo->addItem(QStringLiteral("F%1").arg(k));
    // Stored key codes 0x70 to 0x7B map to entries 1 to 12, for example 0x72 gives index 3, which
    // is F3. Any other code selects None at index 0.
    ui_->functionKeyCombo->setCurrentIndex(f.functionKey >= 0x70 && f.functionKey <= 0x7B ? f.functionKey - 0x70 + 1 : 0);
    ui_->lightedBox->setChecked(f.lighted);
    // Lighted wins when both flags are stored. With both boxes ticked, updateKinds() would disable
    // both and neither could be cleared.
    ui_->imageBox->setChecked(f.imageButton && !f.lighted);
    updateKinds();
    connect(ui_->lightedBox, &QCheckBox::toggled, this, [this] { updateKinds(); });
    connect(ui_->imageBox, &QCheckBox::toggled, this, [this] { updateKinds(); });
    ui_->avoidReadBox->setChecked(f.avoidRead);
    ui_->nameEdit->setText(latin1(object.name()));
    TObjectIdField::fill(ui_->idEdit, object.numericId());
    // The device ID is derived from the script text, so it is recomputed on each edit of the
    // script; 0 means no override and shows as an empty box.
    auto showDeviceId = [this] {
        const int id = TScriptDirectives::deviceIdOverride(TScriptField::fromEditText(ui_->scriptEdit->toPlainText()));
        ui_->deviceIdEdit->setText(id ? QString::number(id) : QString());
    };
    showDeviceId();
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, showDeviceId);
    ui_->addressFormatLabel->setText(QStringLiteral("Address format:") +
                                     QString::fromLatin1(TAddressFormat::ledButtonLabelName(pageFormat_)));
    connect(ui_->okButton, &QPushButton::clicked, this, &TButtonWndDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TButtonWndDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { TWebAddresses::openManual(QStringLiteral("#objects-button")); });
    connect(ui_->chooseButton, &QPushButton::clicked, this, &TButtonWndDlg::choosePage);
    connect(ui_->animationButton, &QPushButton::clicked, this, &TButtonWndDlg::chooseLamp);
    connect(ui_->setupButton, &QPushButton::clicked, this, &TButtonWndDlg::chooseImages);
}

// Defined here, where the generated ui header is included, because unique_ptr needs the complete
// type to delete the form.
TButtonWndDlg::~TButtonWndDlg() = default;

void TButtonWndDlg::showArea(int area)
{
    // Only these two areas take a number; for the others the box is emptied and disabled.
    const bool numbered = area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS;
    ui_->datablockEdit->setEnabled(numbered);
    // The number comes from the object, so switching to another area and back brings back the
    // stored one, not what was typed.
    ui_->datablockEdit->setText(numbered ? QString::number(object_.fields().datablock) : QString());
}

// Relabels and refills both argument boxes from the object's stored fields. Text typed for one
// action is therefore dropped when another is selected.
void TButtonWndDlg::showAction(int action)
{
    const TButtonFields& f = object_.fields();
    QString label1, label2, value1, value2;
    if (action == ChangePanel) {
        label1 = QStringLiteral("Filena&me");
        value1 = latin1(f.pageName);
    } else if (action == OpenTerminal) {
        label1 = QStringLiteral("&Device ID");
        value1 = QString::number(f.numberArgument);
    } else if (isBitAction(action)) {
        label1 = QStringLiteral("Bit address");
        value1 = QString::fromStdString(TAddressFormat::format(f.bitAddress, pageFormat_, ui_->areaCombo->currentIndex()));
    } else if (isRegisterAction(action)) {
        label1 = QStringLiteral("Address (Register/Word/Byte)");
        value1 = QString::number(f.reg);
        label2 = QStringLiteral("&Value");
        value2 = QString::number(f.value);
    } else if (action == SynchronDataTransfer) {
        label1 = QStringLiteral("Komm. &area");
        // Shares numberArgument with Open terminal, so a stored terminal ID of 200 also appears
        // here, where takeArguments() accepts only 1 to 32.
        value1 = QString::number(f.numberArgument);
    } else if (action == ActivateWindow) {
        label1 = QStringLiteral("&Klass");
        value1 = latin1(f.windowClass);
        label2 = QStringLiteral("N&amn");
        value2 = latin1(f.windowTitle);
    }
    // An empty label means that the action does not use this argument: the box gets the neutral
    // label and is disabled.
    ui_->arg1Label->setText(label1.isEmpty() ? QStringLiteral("Arg &1") : label1);
    ui_->arg2Label->setText(label2.isEmpty() ? QStringLiteral("Arg &2") : label2);
    ui_->arg1Edit->setEnabled(!label1.isEmpty());
    ui_->arg2Edit->setEnabled(!label2.isEmpty());
    ui_->arg1Edit->setText(value1);
    ui_->arg2Edit->setText(value2);
    ui_->chooseButton->setEnabled(action == ChangePanel);
}

void TButtonWndDlg::updatePassword(int action)
{
    if (action == ShowOptionsMenu)
        return;
    ui_->passwordEdit->setEnabled(action == ChangePanel || action == OpenTerminal || action == SynchronDataTransfer);
}

// Makes lighted and image exclusive: ticking one disables the other's box until it is cleared
// again. Each sub-dialog button follows its own box.
void TButtonWndDlg::updateKinds()
{
    const bool lighted = ui_->lightedBox->isChecked();
    const bool image = ui_->imageBox->isChecked();
    ui_->imageBox->setEnabled(!lighted);
    ui_->lightedBox->setEnabled(!image);
    ui_->animationButton->setEnabled(lighted);
    ui_->setupButton->setEnabled(image);
}

void TButtonWndDlg::choosePage()
{
    TInteraction::FileDialog dialog;
    dialog.caption = windowTitle();
    dialog.filter = QStringLiteral("Panels (*.vtn)");
    dialog.extension = QStringLiteral("vtn");
    const QString chosen = TInteraction::current().openFileName(this, dialog);
    // An empty result leaves the argument as it was. Otherwise folder and last extension go, so
    // "pages/line.2.vtn" becomes "line.2"; the length is checked only on OK.
    if (!chosen.isEmpty())
        ui_->arg1Edit->setText(QFileInfo(chosen).completeBaseName());
}

// The result of exec() is not needed here: accept() takes the lamp fields from settings_.
void TButtonWndDlg::chooseLamp()
{
    TLampBtnAnimateDlg dialog(settings_, pageFormat_, this);
    dialog.exec();
}

void TButtonWndDlg::chooseImages()
{
    TImageBtnDialog dialog(settings_, pageFormat_, this);
    dialog.exec();
}

// Checks the arguments of the chosen action and writes them into f, leaving the fields of other
// actions as they are. On false a message has been requested and the caller must discard f.
bool TButtonWndDlg::takeArguments(int action, int area, TButtonFields& f)
{
    QLineEdit* const field1 = ui_->arg1Edit;
    const QString arg1 = field1->text(), arg2 = ui_->arg2Edit->text();
    const auto refused = [this](QWidget* field, const QString& text) {
        TNumberField::refuse(field, this, text);
        return false;
    };
    if (action == ChangePanel) {
        if (arg1.size() > int(TButtonFields::maxPageName))
            return refused(field1, QStringLiteral("Enter the name of the panel (page) without file extension and with a "
                                                  "length of maximum of 8 characters."));
        f.pageName = toLatin1(arg1);
    } else if (action == OpenTerminal) {
        const auto id = TNumberField::take(field1, 1, 247, this, QStringLiteral("Ange slav id för terminal mellan 1 och 247"));
        if (!id)
            return false;
        f.numberArgument = std::uint16_t(*id);
    } else if (isBitAction(action)) {
        // The text is read with the area selected at OK, so the same digits are judged anew if the
        // area was changed after they were typed.
        const std::uint16_t bit = TAddressFormat::read(toLatin1(arg1), pageFormat_, area);
        if (bit == TAddressFormat::noAddress)
            return refused(field1, QStringLiteral("Enter a valid bit address"));
        f.bitAddress = bit;
    } else if (isRegisterAction(action)) {
        const auto reg = TNumberField::take(field1, 0, 65534, this, QStringLiteral("Enter register between 0 and 65535"));
        // Tests whether a number was delivered, not its value, so register 0 is accepted.
        if (!reg)
            return false;
        // The value is written as it stands: a register holds 16 bits, Write Byte one byte.
        const int most = action == WriteByte ? 255 : 65535;
        const auto value = TNumberField::take(ui_->arg2Edit, 0, most, this,
                                              QStringLiteral("Enter value between 0 and %1").arg(most));
        if (!value)
            return false;
        f.reg = std::uint16_t(*reg);
        f.value = std::uint16_t(*value);
    } else if (action == SynchronDataTransfer) {
        const auto n = TNumberField::take(field1, 1, 32, this, QStringLiteral("Ange värde mellan 1 och 32"));
        if (!n)
            return false;
        f.numberArgument = std::uint16_t(*n);
    } else if (action == ActivateWindow) {
        if (arg2.isEmpty())
            return refused(ui_->arg2Edit, QStringLiteral("Ange ett namn för fönstret som skall aktiveras"));
        f.windowClass = toLatin1(arg1);
        f.windowTitle = toLatin1(arg2);
    }
    return true;
}

void TButtonWndDlg::accept()
{
    // Every field is checked first and the script compiled last (put back when it does not
    // compile), so a refusal leaves the Button as it was.
    TButtonFields f = object_.fields();
    const int area = std::max(0, ui_->areaCombo->currentIndex());
    f.area = area;
    const auto datablock = TVariableDlgFields::checkDatablock(this, ui_->datablockEdit, area, f.datablock,
                                                              "Enter Id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    const int action = std::max(0, ui_->actionCombo->currentIndex());
    if (!takeArguments(action, area, f))
        return;
    f.action = std::uint16_t(action);
    // The limit is applied after the line ends are widened, so each line break counts as two
    // characters: "A\nB" uses four.
    f.text = toLatin1(withCrLf(ui_->textEdit->toPlainText()).left(int(TButtonFields::maxText)));
    const auto script = TScriptField::take(ui_->scriptEdit, object_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    const auto id = TObjectIdField::take(ui_->idEdit, this);
    if (!id)
        return;
    // Stored whatever the action, even while the box is disabled.
    f.password = toLatin1(ui_->passwordEdit->text().left(int(TButtonFields::maxPassword)));
    const int key = ui_->functionKeyCombo->currentIndex();
    // Reverse of the constructor's mapping: index 3 gives 0x70 + 3 - 1 = 0x72, and index 0 gives
    // none.
    f.functionKey = key >= 1 && key <= 12 ? std::uint16_t(0x70 + key - 1) : TButtonFields::none;
    f.multiLine = ui_->multiLineBox->isChecked();
    f.lighted = ui_->lightedBox->isChecked();
    f.imageButton = ui_->imageBox->isChecked() && !f.lighted;
    f.avoidRead = ui_->avoidReadBox->isChecked();
    // Only the fields listed here are taken from settings_; the rest of f comes from the controls
    // or keeps the object's values.
    f.lampColour = settings_.lampColour;
    f.lampBit = settings_.lampBit;
    f.invert = settings_.invert;
    f.useStandardColors = settings_.useStandardColors;
    f.backgroundColour = settings_.backgroundColour;
    f.imageFiles = settings_.imageFiles;
    f.activation = settings_.activation;

    // compileScript() works on the script held by the object, so the new one must be set first and
    // the old one kept for restoring. Past this check nothing refuses any more, and the remaining
    // setters run together.
    const std::string previousScript = object_.script();
    object_.setScript(*script);
    if (!object_.compileScript()) {
        object_.setScript(previousScript);
        return;
    }
    object_.setChannel(ui_->channelCombo->currentIndex());
    object_.setVisibleFlag(!ui_->hideBox->isChecked());
    object_.setFields(f);  // also empties the image cache
    object_.setNumericId(*id);
    const QString name = ui_->nameEdit->text().left(254);
    // A name that differs only in upper and lower case counts as unchanged and is not set.
    if (name.compare(latin1(object_.name()), Qt::CaseInsensitive) != 0)
        object_.setName(toLatin1(name));
    QDialog::accept();
}
