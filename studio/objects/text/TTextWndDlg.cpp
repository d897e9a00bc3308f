#include "studio/objects/text/TTextWndDlg.h"

#include "studio/designer/TWebAddresses.h"
#include "studio/objects/text/TTextObject.h"

#include "ui_TextWndDlg.h"

#include <QIntValidator>

TTextWndDlg::TTextWndDlg(TTextObject& object, Variant variant, QWidget* parent)
    : QDialog(parent), object_(object), variant_(variant), ui_(std::make_unique<Ui::TextWndDlg>())
{
    ui_->setupUi(this);
    const TTextFields& f = object.fields();
    ui_->textEdit->setText(QString::fromLatin1(f.text.c_str()));
    ui_->leftRadio->setChecked(f.alignment != TTextFields::alignCenter &&
                               f.alignment != TTextFields::alignRight);
    ui_->centerRadio->setChecked(f.alignment == TTextFields::alignCenter);
    ui_->rightRadio->setChecked(f.alignment == TTextFields::alignRight);
    ui_->fitBox->setChecked(f.fit);
    ui_->hideBox->setChecked(!object.isVisibleFlag());
    ui_->linkBox->setChecked(f.link);
    ui_->linkEdit->setText(QString::fromLatin1(f.linkTarget.c_str()));
    ui_->scriptEdit->setPlainText(QString::fromLatin1(object.script().c_str()));
    ui_->idEdit->setValidator(new QIntValidator(0, 0xFFFE, ui_->idEdit));
    if (variant == TextKind) {
        ui_->nameEdit->setText(QString::fromLatin1(object.name().c_str()));
        if (object.numericId() >= 0)
            ui_->idEdit->setText(QString::number(object.numericId()));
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
        if (QString::fromLatin1(name.c_str()).compare(QString::fromLatin1(object_.name().c_str()),
                                                      Qt::CaseInsensitive) != 0)
            object_.setName(name);
        const QString id = ui_->idEdit->text().trimmed();
        object_.setNumericId(id.isEmpty() ? -1 : id.toInt());
    }
    // The edit gives line feeds; scripts end a comment only at a carriage return, so the stored text
    // keeps the carriage return-line feed pairs it was loaded with.
    QString script = ui_->scriptEdit->toPlainText();
    script.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    object_.setScript(script.toLatin1().left(256).toStdString());
    object_.setFields(f);
    QDialog::accept();
}
