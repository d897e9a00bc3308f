#include "studio/designer/dialogs/TPositionDlg.h"

#include "studio/objects/TNumberField.h"
#include "ui_positionDlg.h"

namespace {

// The largest page is 32767 pixels wide and high.
constexpr int maximumPosition = 32767;

}  // namespace

TPositionDlg::TPositionDlg(TPanelPage* page, const Values& shown)
    : TPageDialog(page), ui_(new Ui::positionDlg), shown_(shown)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    QLineEdit* edits[] = {ui_->leftEdit, ui_->topEdit, ui_->widthEdit, ui_->heightEdit};
    for (std::size_t i = 0; i < 4; ++i)
        edits[i]->setText(shown[i] ? QString::number(*shown[i]) : QString());
}

TPositionDlg::~TPositionDlg() = default;

bool TPositionDlg::transferFields()
{
    // A field that holds no number in its range keeps each object's own value; the largest
    // page bounds the range, so no rectangle runs past what the window system adds up.
    const QLineEdit* edits[] = {ui_->leftEdit, ui_->topEdit, ui_->widthEdit, ui_->heightEdit};
    const int minimum[] = {0, 0, 4, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = TNumberField::parse(edits[i]->text(), minimum[i], maximumPosition);
        taken_[i] = value && *value != shown_[i] ? std::optional<int>(int(*value)) : std::nullopt;
    }
    return true;
}
