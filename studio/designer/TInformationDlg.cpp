/*
 * Shows the object counts and document information of a page and writes the edited texts back. The
 * constructor counts the objects once and fills the fields; accept() puts the fields into a copy
 * of the page's information and hands that to the page. Nothing reaches the page before accept(),
 * so Cancel has nothing to take back.
 */
#include "studio/designer/TInformationDlg.h"

#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TValueFormat.h"

#include "ui_InformationDlg.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

QString text(const std::string& s)
{
    return QString::fromLatin1(s.c_str());
}

// Latin-1 has one byte per character, so the cut keeps at most 256 characters; a text of 300 loses
// its last 44.
std::string stored(const QLineEdit* edit)
{
    return edit->text().toLatin1().left(256).toStdString();
}

}  // namespace

TInformationDlg::TInformationDlg(TPanelPage& page, QWidget* parent)
    : QDialog(parent), page_(page), ui_(std::make_unique<Ui::InformationDlg>())
{
    ui_->setupUi(this);
    // Each object adds to exactly one counter, so the six counts sum to totalCount. Kinds not
    // named below, such as Time, Date and Input, count as other.
    int leds = 0, texts = 0, numerics = 0, buttons = 0, images = 0, other = 0;
    for (const TPanelObject* object : page.objects()) {
        const std::string kind = object->kindName();
        if (kind == "LED")
            ++leds;
        else if (kind == "Text")
            ++texts;
        else if (kind == "Numeric variable")
            ++numerics;
        else if (kind == "Button")
            ++buttons;
        else if (kind == "Image")
            ++images;
        else
            ++other;
    }
    ui_->ledsCount->setNum(leds);
    ui_->textsCount->setNum(texts);
    ui_->numericCount->setNum(numerics);
    ui_->buttonsCount->setNum(buttons);
    ui_->imagesCount->setNum(images);
    ui_->otherCount->setNum(other);
    ui_->totalCount->setNum(static_cast<int>(page.objects().size()));

    const TDocumentInfo& info = page.documentInfo();
    if (info.timeStampValid) {
        // The date comes from elements 0, 1 and 3 and the time from 4 to 6; element 2 is not used
        // here.
        const auto& t = info.timeStamp;
        const QDate date(t[0], t[1], t[3]);
        const QTime time(t[4], t[5], t[6]);
        ui_->timeStampEdit->setText(QLocale().toString(date, QLocale::ShortFormat) +
                                    QLatin1Char(' ') + time.toString(TValueFormat::defaultTimeFormat()));
    }
    ui_->showTimeStampBox->setChecked(info.displayFlags & TDocumentInfo::displayTimeStamp);
    ui_->showProjectBox->setChecked(info.displayFlags & TDocumentInfo::displayProject);
    ui_->authorEdit->setText(text(info.author));
    ui_->organizationEdit->setText(text(info.organization));
    ui_->projectEdit->setText(text(info.project));
    ui_->versionEdit->setText(text(info.version));
    ui_->originalFilenameEdit->setText(text(info.originalFileName));
    ui_->legalCopyrightEdit->setText(text(info.legalCopyright));
    ui_->legalTrademarkEdit->setText(text(info.legalTrademark));
    ui_->commentEdit->setText(text(info.comment));
    if (page.isProtected()) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui_->timeStampEdit, ui_->authorEdit, ui_->organizationEdit, ui_->projectEdit,
                 ui_->showProjectBox, ui_->versionEdit, ui_->originalFilenameEdit,
                 ui_->legalCopyrightEdit, ui_->legalTrademarkEdit, ui_->commentEdit, ui_->okButton})
            w->setEnabled(false);
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &TInformationDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TInformationDlg::reject);
}

// Defined here because unique_ptr needs the complete Ui::InformationDlg to delete it, and the
// header only declares that class.
TInformationDlg::~TInformationDlg() = default;

void TInformationDlg::accept()
{
    // A protected page is left alone and the dialog stays open, even when accept() is reached
    // without the disabled OK button.
    if (page_.isProtected())
        return;
    // Starting from the page's current information keeps what is not written below, such as the
    // time stamp and the original file name.
    TDocumentInfo info = page_.documentInfo();
    info.author = stored(ui_->authorEdit);
    info.organization = stored(ui_->organizationEdit);
    info.project = stored(ui_->projectEdit);
    info.version = stored(ui_->versionEdit);
    info.legalCopyright = stored(ui_->legalCopyrightEdit);
    info.legalTrademark = stored(ui_->legalTrademarkEdit);
    info.comment = stored(ui_->commentEdit);
    if (ui_->showProjectBox->isChecked())
        info.displayFlags |= TDocumentInfo::displayProject;
    else
        info.displayFlags &= ~TDocumentInfo::displayProject;
    page_.setDocumentInfo(info);
    QDialog::accept();
}
