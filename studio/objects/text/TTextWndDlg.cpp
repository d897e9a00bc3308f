#include "studio/objects/text/TTextWndDlg.h"

#include "studio/document/TWebAddresses.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/text/TTextObject.h"

#include "ui_TextWndDlg.h"


TTextWndDlg::TTextWndDlg(TTextObject& object, Variant variant, QWidget* parent)
    : QDialog(parent), object_(object), variant_(variant), ui_(std::make_unique<Ui::TextWndDlg>())
{
    ui_->setupUi(this);
    const TTextFields& f = object.fields();
    ui_->textEdit->setText(QString::fromLatin1(f.text.c_str()));
    // Left is checked for every alignment value other than center and right, so an unexpected
    // value still selects one button.
    ui_->leftRadio->setChecked(f.alignment != TTextFields::alignCenter &&
                               f.alignment != TTextFields::alignRight);
    ui_->centerRadio->setChecked(f.alignment == TTextFields::alignCenter);
    ui_->rightRadio->setChecked(f.alignment == TTextFields::alignRight);
    ui_->fitBox->setChecked(f.fit);
    ui_->hideBox->setChecked(!object.isVisibleFlag());
    ui_->linkBox->setChecked(f.link);
    ui_->linkEdit->setText(QString::fromLatin1(f.linkTarget.c_str()));
    TScriptField::fill(ui_->scriptEdit, object.script());
    if (variant == TextKind) {
        ui_->nameEdit->setText(QString::fromLatin1(object.name().c_str()));
        TObjectIdField::fill(ui_->idEdit, object.numericId());
    } else {
        setWindowTitle(variant == DateKind ? QStringLiteral("Date") : QStringLiteral("Time"));
        ui_->textEdit->setEnabled(false);
        ui_->linkBox->setEnabled(false);
        ui_->linkEdit->setEnabled(false);
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &TTextWndDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TTextWndDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this, &TTextWndDlg::help);
}

// Defined here because the unique_ptr needs the complete Ui::TextWndDlg to delete it, and the
// header only declares that class.
TTextWndDlg::~TTextWndDlg() = default;

void TTextWndDlg::help()
{
    if (variant_ == TextKind)
        TWebAddresses::openManual(QStringLiteral("#objects-text"));
    else if (variant_ == DateKind)
        TWebAddresses::openManual(QStringLiteral("#objects-date"));
}

void TTextWndDlg::accept()
{
    // The checks come first, so a refused field leaves the object as it was.
    std::optional<int> id;
    // The assignment runs for TextKind alone; past this test id holds a value there, which the
    // dereference further down relies on.
    if (variant_ == TextKind && !(id = TObjectIdField::take(ui_->idEdit, this)))
        return;
    const auto script = TScriptField::take(ui_->scriptEdit, object_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    // Working on a copy keeps the members that are not edited, which for Date and Time include the
    // text and the link.
    TTextFields f = object_.fields();
    if (ui_->centerRadio->isChecked())
        f.alignment = TTextFields::alignCenter;
    else if (ui_->rightRadio->isChecked())
        f.alignment = TTextFields::alignRight;
    else
        f.alignment = TTextFields::alignLeft;
    f.fit = ui_->fitBox->isChecked();
    if (variant_ == TextKind) {
        f.text = ui_->textEdit->text().toLatin1().toStdString();
        f.link = ui_->linkBox->isChecked();
        f.linkTarget = ui_->linkEdit->text().toLatin1().toStdString();
        const std::string name = ui_->nameEdit->text().toLatin1().toStdString();
        // A name that differs only in case, such as LABEL for Label, counts as unchanged and the
        // old spelling stays.
        if (QString::fromLatin1(name.c_str()).compare(QString::fromLatin1(object_.name().c_str()),
                                                      Qt::CaseInsensitive) != 0)
            object_.setName(name);
        object_.setNumericId(*id);
    }
    object_.setScript(*script);
    object_.setFields(f);
    // The base version is named explicitly, since a plain accept() would call this method again.
    QDialog::accept();
}
