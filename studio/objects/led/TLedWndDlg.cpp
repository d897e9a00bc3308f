/*
 * Shows one LED's settings in a form and, on OK, turns the form back into a full set of values.
 * The constructor copies the LED into the widgets, then runs the area and script handlers once so
 * that the dependent fields agree. transferFields goes the other way through a local copy of the
 * fields and touches the LED only once the entries have passed. Bit addresses are shown and read
 * with the same pageFormat_, taken once at construction. The widget arrays, the Fields arrays and
 * the Row values share one index order, which ties each widget to its condition.
 */
#include "studio/objects/led/TLedWndDlg.h"

#include "platform/WinTypes.h"
#include "studio/document/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/led/TLedObject.h"

#include "ui_LEDWndDlg.h"

namespace {

constexpr std::size_t maxLedScript = 255;
// A name's position is the area number stored in Fields::area, so reordering the list changes the
// meaning of saved LEDs. Eleven names match the clamp to 0..10 in the constructor.
const char* const areaNames[] = {"Default", "Datablock", "I",     "M",     "Q",      "Register",
                                 "System",  "Local",     "AI",    "Const", "Objects"};

// Areas are told apart by position in areaNames: 1 is "Datablock" and 10 is "Objects".
bool hasDatablock(int area)
{
    return area == 1 || area == 10;
}

}  // namespace

TLedWndDlg::TLedWndDlg(TLedObject& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::LEDWndDlg>())
{
    ui_->setupUi(this);
    pageFormat_ = TAddressFormat::formatOfHolder(&object);
    const TLedObject::Fields& f = object.fields();
    // Row order: red, green, yellow, blue, flash. The priority array has only four entries because
    // the flash bit takes no part in choosing the colour.
    QLineEdit* bits[] = {ui_->redEdit, ui_->greenEdit, ui_->yellowEdit, ui_->blueEdit, ui_->flashEdit};
    QCheckBox* inverts[] = {ui_->redInvertBox, ui_->greenInvertBox, ui_->yellowInvertBox,
                            ui_->blueInvertBox, ui_->flashInvertBox};
    QComboBox* priorities[] = {ui_->redPriorityList, ui_->greenPriorityList, ui_->yellowPriorityList,
                               ui_->bluePriorityList};
    std::copy(std::begin(bits), std::end(bits), bitEdits_);
    std::copy(std::begin(inverts), std::end(inverts), invertBoxes_);
    std::copy(std::begin(priorities), std::end(priorities), priorityLists_);

    for (int i = 0; i < 8; ++i)
        ui_->channelList->addItem(QString::number(i));
    ui_->channelList->setCurrentIndex(object.channel());
    for (const char* name : areaNames)
        ui_->areaList->addItem(QString::fromLatin1(name));
    // An area out of range shows as the nearest end, for example 12 as "Objects", and OK then
    // stores the shown one.
    ui_->areaList->setCurrentIndex(std::clamp(f.area, 0, 10));
    if (hasDatablock(f.area))
        ui_->datablockEdit->setText(QString::number(f.datablock));
    ui_->addressFormatLabel->setText(QStringLiteral("Address format:") +
                                     QString::fromLatin1(TAddressFormat::ledButtonLabelName(pageFormat_)));
    for (int i = 0; i < 5; ++i) {
        const std::uint16_t bit = f.bits[std::size_t(i)];
        if (bit != TLedObject::unused)
            bitEdits_[i]->setText(QString::fromLatin1(TAddressFormat::format(bit, pageFormat_, f.area).c_str()));
        invertBoxes_[i]->setChecked(f.invert[std::size_t(i)]);
    }
    for (int i = 0; i < 4; ++i) {
        for (int p = 1; p <= 4; ++p)
            priorityLists_[i]->addItem(QString::number(p));
        // Priorities 1 to 4 sit at indexes 0 to 3, so 3 selects index 2. Stored values of 4 and 9
        // would both show as 4, and OK refuses them until one is changed.
        priorityLists_[i]->setCurrentIndex(std::clamp(int(f.priority[std::size_t(i)]), 1, 4) - 1);
    }
    ui_->rectangleBox->setChecked(f.rectangle);
    ui_->anySizeBox->setChecked(f.anySize);
    ui_->nameEdit->setText(QString::fromLatin1(object.name().c_str()));
    TObjectIdField::fill(ui_->idEdit, object.numericId());
    TScriptField::fill(ui_->scriptEdit, object.script());
    ui_->hideBox->setChecked(!object.isVisibleFlag());
    // Called by hand because the signals are connected only below, so filling the widgets above
    // has not run these handlers.
    areaChanged();
    scriptChanged();

    connect(ui_->areaList, &QComboBox::currentIndexChanged, this, &TLedWndDlg::areaChanged);
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, &TLedWndDlg::scriptChanged);
    connect(ui_->okButton, &QPushButton::clicked, this, &TLedWndDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TLedWndDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [] { TWebAddresses::openManual(QStringLiteral("#objects-led")); });
}

TLedWndDlg::~TLedWndDlg() = default;

// Leaving an area with a datablock clears the number, so switching from "Datablock" to "M" and
// back means typing it again.
void TLedWndDlg::areaChanged()
{
    const bool enabled = hasDatablock(ui_->areaList->currentIndex());
    ui_->datablockEdit->setEnabled(enabled);
    if (!enabled)
        ui_->datablockEdit->clear();
}

// Works from the text being edited, not the LED's stored script. A device ID of 0 shows as blank,
// while an offset of 0 is shown as 0.
void TLedWndDlg::scriptChanged()
{
    const std::string script = TScriptField::fromEditText(ui_->scriptEdit->toPlainText());
    const int device = TScriptDirectives::deviceIdOverride(script);
    ui_->deviceIdEdit->setText(device ? QString::number(device) : QString());
    ui_->offsetEdit->setText(QString::number(TScriptDirectives::registerOffset(script)));
}

// Always returns false, so a check can report, set the focus and fail in one return statement.
bool TLedWndDlg::refuse(QWidget* field, const QString& text, const QString& caption)
{
    TInteraction::current().messageBox(this, text, caption, MB_OK | MB_ICONSTOP);
    field->setFocus();
    return false;
}

void TLedWndDlg::accept()
{
    if (transferFields())
        QDialog::accept();
}

// Starting from a copy of the LED's fields carries over sizeType and circularClip, which have no
// widget here.
bool TLedWndDlg::transferFields()
{
    // Every field is checked, and the identical-conditions question answered, before anything
    // is stored; the script is compiled last and put back when it does not compile, so a
    // refusal leaves the LED as it was.
    TLedObject::Fields f = object_.fields();
    f.area = ui_->areaList->currentIndex();
    // In other areas the datablock field is not read, and the copy keeps the LED's previous
    // number.
    if (hasDatablock(f.area)) {
        const auto datablock = TNumberField::take(ui_->datablockEdit, 1, 0xFFFF, this,
                                                  QStringLiteral("Enter datablock > 0 and <= 65535"));
        if (!datablock)
            return false;
        f.datablock = *datablock;
    }

    std::array<std::uint16_t, 4> priority{};
    for (int i = 0; i < 4; ++i)
        priority[std::size_t(i)] = std::uint16_t(priorityLists_[i]->currentIndex() + 1);
    // Unused rows count too. Four values from 1 to 4 without a repeat use each priority once: 2,
    // 4, 3, 1 passes, while 2, 4, 3, 2 is refused for priority 2.
    for (int p = 1; p <= 4; ++p)
        if (std::count(priority.begin(), priority.end(), p) > 1)
            return refuse(priorityLists_[0], QString::asprintf("Priority %i is used more than once.", p),
                          QStringLiteral("Error"));

    for (int i = 0; i < 5; ++i) {
        const std::string text = bitEdits_[i]->text().trimmed().toLatin1().toStdString();
        // Reads with the newly chosen area, not the LED's old one. Blank leaves the row unused,
        // and so does 65535, the decimal form of the unused marker.
        const std::uint16_t bit = TAddressFormat::read(text, pageFormat_, f.area);
        // A text that names no address would silently drop the row.
        if (bit == TLedObject::unused && !text.empty() && text != "65535") {
            TInteraction::current().beep();
            bitEdits_[i]->setFocus();
            return false;
        }
        f.bits[std::size_t(i)] = bit;
    }
    f.priority = priority;

    const auto script = TScriptField::take(ui_->scriptEdit, object_.script(), maxLedScript, this);
    if (!script)
        return false;
    for (int i = 0; i < 5; ++i)
        f.invert[std::size_t(i)] = invertBoxes_[i]->isChecked();
    // The six pairings of the four colour rows; the flash row is left out.
    const std::pair<int, int> pairs[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& [a, b] : pairs) {
        const auto ia = std::size_t(a), ib = std::size_t(b);
        // The same bit with opposite invert flags is not a duplicate, since the two conditions are
        // never true together.
        if (f.bits[ia] != TLedObject::unused && f.bits[ia] == f.bits[ib] && f.invert[ia] == f.invert[ib]) {
            if (TInteraction::current().messageBox(this, QStringLiteral("At least two LED conditions are identical. Ignore?"),
                                                   QStringLiteral("Warning"),
                                                   MB_YESNO | MB_ICONWARNING) != IDYES)
                return false;
            // One Yes covers any further identical pairs, so the question appears at most once.
            break;
        }
    }
    f.rectangle = ui_->rectangleBox->isChecked();
    f.anySize = ui_->anySizeBox->isChecked();
    const auto id = TObjectIdField::take(ui_->idEdit, this);
    if (!id)
        return false;

    // compileScript works on the script held by the object, so the new one must be set first and
    // the old one kept for putting back. The remaining setters follow, leaving nothing else to
    // undo on failure.
    const std::string previousScript = object_.script();
    object_.setScript(*script);
    if (!object_.compileScript()) {
        object_.setScript(previousScript);
        return false;
    }
    object_.setChannel(ui_->channelList->currentIndex());
    object_.setVisibleFlag(!ui_->hideBox->isChecked());
    const QString name = ui_->nameEdit->text();
    // Case is ignored, so changing only "led" to "LED" leaves the name as it was.
    if (name.compare(QString::fromLatin1(object_.name().c_str()), Qt::CaseInsensitive) != 0)
        object_.setName(name.toLatin1().toStdString());
    object_.setNumericId(*id);
    object_.setFields(f);
    return true;
}
