/*
 * Lets the user pick a picture file and edit the frame, name and script of an image object. The
 * chosen file is kept in fileName_ while the dialog is open and reaches the object only on OK, so
 * Cancel leaves the object as it was. OK also records whether the file changed, which the caller
 * reads after exec() to decide whether the object is resized to the picture.
 */
#include "studio/objects/image/TImageDlg.h"

#include "studio/document/TWebAddresses.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/image/TImageObject.h"

#include "ui_imageDlg.h"

#include <QDir>
#include <QFileInfo>

TImageDlg::TImageDlg(TImageObject& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::imageDlg>()), fileName_(object.fileName())
{
    ui_->setupUi(this);
    ui_->fitBox->setChecked(object.fitToFrame());
    ui_->showFrameBox->setChecked(object.showFrame());
    // Pictures are always linked and stretched: both boxes are ticked and fixed.
    ui_->linkBox->setChecked(true);
    ui_->linkBox->setEnabled(false);
    ui_->fitBox->setChecked(true);
    ui_->fitBox->setEnabled(false);
    ui_->fileNameEdit->setText(QString::fromLocal8Bit(fileName_.c_str()));
    if (!object.name().empty())
        ui_->nameEdit->setText(QString::fromLatin1(object.name().c_str()));
    TScriptField::fill(ui_->scriptEdit, object.script());
    connect(ui_->okButton, &QPushButton::clicked, this, &TImageDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TImageDlg::reject);
    connect(ui_->chooseButton, &QPushButton::clicked, this, &TImageDlg::choose);
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { TWebAddresses::openManual(QStringLiteral("#objects-image")); });
}

TImageDlg::~TImageDlg() = default;

// Compares the folder of the chosen file with the current directory. With /panels as the current
// directory, /panels/pump.png is stored as pump.png, but /panels/img/pump.png keeps its whole path
// because subfolders do not match.
std::string TImageDlg::storedName(const QString& chosen)
{
    const QFileInfo info(chosen);
    if (info.absolutePath() == QDir::currentPath())
        return info.fileName().toLocal8Bit().toStdString();
    return chosen.toLocal8Bit().toStdString();
}

void TImageDlg::choose()
{
    TInteraction::FileDialog dialog;
    dialog.caption = QStringLiteral("Choose image");
    dialog.filter = QStringLiteral("Bitmap files (*.png)");
    dialog.extension = QStringLiteral("png");
    dialog.fileName = QString::fromLocal8Bit(fileName_.c_str()).left(255);
    const QString chosen = TInteraction::current().openFileName(this, dialog);
    // An empty result means no file was chosen, and the previous name stays.
    if (chosen.isEmpty())
        return;
    // The cut counts bytes of the local encoding, not characters, which is the unit the object's
    // own limit uses.
    fileName_ = storedName(chosen).substr(0, TImageObject::maxFileName);
    ui_->fileNameEdit->setText(QString::fromLocal8Bit(fileName_.c_str()));
}

void TImageDlg::accept()
{
    // The script is the one field that can be refused, so it is checked before the first setter
    // runs.
    const auto script = TScriptField::take(ui_->scriptEdit, object_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    // This must come before setFileName; afterwards both names would be equal.
    newPicture_ = fileName_ != object_.fileName();
    object_.setFitToFrame(ui_->fitBox->isChecked());
    object_.setShowFrame(ui_->showFrameBox->isChecked());
    object_.setFileName(fileName_);
    const QString name = ui_->nameEdit->text().left(254);
    // The comparison ignores case, so changing Pump to pump leaves the stored name as it is.
    if (name.compare(QString::fromLatin1(object_.name().c_str()), Qt::CaseInsensitive) != 0)
        object_.setName(name.toLatin1().toStdString());
    object_.setScript(*script);
    QDialog::accept();
}
