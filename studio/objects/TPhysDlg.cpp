#include "studio/objects/TPhysDlg.h"

#include "studio/objects/TNumberField.h"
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
    // Checked on the values the record holds: 0 / 65536 would otherwise be stored as 0 / 0.
    const auto low = TNumberField::take(ui_->minEdit, INT16_MIN, INT16_MAX, this);
    if (!low)
        return;
    const auto high = TNumberField::take(ui_->maxEdit, INT16_MIN, INT16_MAX, this);
    if (!high)
        return;
    if (*high == *low)
        return TNumberField::refuse(ui_->maxEdit, this, QStringLiteral("Max must differ from Min."));
    const auto decimals = TNumberField::take(ui_->decimalsEdit, 0, 3, this);
    if (!decimals)
        return;
    phys_.minimum = static_cast<std::int16_t>(*low);
    phys_.maximum = static_cast<std::int16_t>(*high);
    phys_.decimals = static_cast<std::uint16_t>(*decimals);
    phys_.unit = ui_->unitEdit->text().toLatin1().left(TPhysScaling::maxUnit).toStdString();
    phys_.twosComplement = ui_->twosComplementBox->isChecked();
    QDialog::accept();
}
