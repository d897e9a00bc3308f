/*
 * Loads a scaling record into a form and writes the fields back when OK is pressed. The dialog
 * keeps a reference to the caller's record, so that record must outlive it. Nothing is written
 * until accept has checked the numeric fields; Cancel goes straight to the base class and leaves
 * the record alone.
 */
#include "studio/objects/TPhysDlg.h"

#include "studio/objects/TPhysScaling.h"

#include "ui_physDlg.h"

TPhysDlg::TPhysDlg(TPhysScaling& phys, QWidget* parent)
    : QDialog(parent), phys_(phys), ui_(std::make_unique<Ui::physDlg>())
{
    ui_->setupUi(this);
    ui_->minEdit->setText(QString::number(phys.minimum));
    ui_->maxEdit->setText(QString::number(phys.maximum));
    ui_->decimalsEdit->setText(QString::number(phys.decimals));
    if (phys.unitOffered) {
        ui_->unitEdit->setText(QString::fromLatin1(phys.unit.c_str()));
    } else {
        ui_->unitEdit->setEnabled(false);
        ui_->unitLabel->setEnabled(false);
    }
    ui_->twosComplementBox->setChecked(phys.twosComplement);
    connect(ui_->okButton, &QPushButton::clicked, this, &TPhysDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TPhysDlg::reject);
}

// Defined here because deleting through the unique_ptr needs the complete Ui::physDlg, which the
// header only declares.
TPhysDlg::~TPhysDlg() = default;

void TPhysDlg::accept()
{
    bool okMin = false, okMax = false, okDecimals = false;
    const long long low = ui_->minEdit->text().trimmed().toLongLong(&okMin);
    const long long high = ui_->maxEdit->text().trimmed().toLongLong(&okMax);
    const unsigned long long decimals = ui_->decimalsEdit->text().trimmed().toULongLong(&okDecimals);
    // Checked on the values the record can hold: 0 / 65536 would otherwise be stored as 0 / 0.
    const auto fits = [](long long v) { return v >= INT16_MIN && v <= INT16_MAX; };
    // A refused entry returns without closing, so the typed text stays for correction. A minimum
    // above the maximum is accepted; only equal ends are refused.
    if (!okMin || !okMax || !fits(low) || !fits(high) || high == low || !okDecimals || decimals >= 4)
        return;
    phys_.minimum = static_cast<std::int16_t>(low);
    phys_.maximum = static_cast<std::int16_t>(high);
    phys_.decimals = static_cast<std::uint16_t>(decimals);
    phys_.unit = ui_->unitEdit->text().toLatin1().left(TPhysScaling::maxUnit).toStdString();
    phys_.twosComplement = ui_->twosComplementBox->isChecked();
    QDialog::accept();
}
