#pragma once
// The base of the Check box and the Radio button: a panel object that is the system's own button
// control bound to a PLC variable. The control never changes its mark by itself; the mark
// follows the variable at the next refresh. In the designer the control only selects and moves
// the object; in test run it is pressed, and releasing it performs the kind's click action.
//
// Stored layout shared by both kinds: own flags (area in bits 20 to 23, the datablock's low byte
// in bits 24 to 31, a kind-specific bit saying the datablock is above 255, its high byte in the
// common record's kind byte), the common record, the caption, own font and font.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/checkbox/TButtonControlFields.h"

#include <QFont>

class QAbstractButton;

class TButtonControlObject : public TPanelObject {
    Q_OBJECT
public:
    // Child, visible, clip siblings, group and tab stop; the kinds add their button style.
    static constexpr std::uint32_t controlStyle = 0x54030000;

    const TButtonControlFields& controlFields() const { return control_; }
    // Takes caption, font, area and datablock; sets the control's text and font.
    void setControlFields(const TButtonControlFields& fields);
    // The register, byte or bit address of the variable; -1 = none.
    virtual int variableAddress() const = 0;

    QAbstractButton* control() const { return button_; }
    // The mark and the enabled state as last sent to the control.
    bool markState() const { return markState_; }
    bool enabledState() const { return enabledState_; }

    bool canResizeByHandle() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Takes ownership of the control, which becomes the object's only child.
    TButtonControlObject(TPanelPage* page, QAbstractButton* button);
    // A new object with the kind's window style.
    TButtonControlObject(TPanelPage* page, const std::string& name, int x, int y, int width,
                         int height, std::uint32_t style, QAbstractButton* button);

    // Reads the common record, the caption and the font; area and datablock come from flags.
    void readControlRecord(TPanelStream& stream, std::uint32_t flags, std::uint32_t highDatablockBit);
    // The flags word of the shared part (area, datablock) with the kind's high-datablock bit.
    std::uint32_t controlFlags(std::uint32_t highDatablockBit) const;
    // Writes the common record, the caption and the font (after the kind's flags).
    void writeControlRecord(TPanelStream& stream) const;

    // Refresh steps: send the mark and the enabled state when they changed.
    void showMark(bool checked);
    void showEnabled(bool enabled);
    // Operator click at run time.
    virtual void clickAction() = 0;
    // Runs a dialog on OK: the control's text follows the caption, the window repaints.
    int finishPropertiesDialog(int result);
    // The caption cut to its limit.
    static std::string cutCaption(const std::string& caption);

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setUpControl();
    void applyFont();
    void applyColours();

    TButtonControlFields control_;
    QAbstractButton* button_;
    bool markState_ = false;
    bool enabledState_ = true;
};
