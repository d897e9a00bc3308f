/*
 * Hosts a Qt button inside a panel object and makes its mark follow a PLC variable instead of the
 * mouse. The event filter sees the button's mouse events first: in the designer it hands them to
 * the object, and at run time it turns a left release into the derived kind's click action. The
 * mark and enabled state last sent are kept here, so refreshes touch the button only on a change,
 * and a click's own toggle is undone from the kept mark. Caption, font, area and datablock pass
 * through one setter, which limits them, and are read and written in one fixed record order.
 */
#include "studio/objects/checkbox/TButtonControlObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TFontMapping.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TVariableFlags.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>

namespace {

constexpr int lastRegisterAddress = 0xFBFF;  // System registers start above

}  // namespace

TButtonControlObject::TButtonControlObject(TPanelPage* page, QAbstractButton* button)
    : TPanelObject(page), button_(button)
{
    setUpControl();
}

TButtonControlObject::TButtonControlObject(TPanelPage* page, const std::string& name, int x, int y,
                                           int width, int height, std::uint32_t style,
                                           QAbstractButton* button)
    : TPanelObject(page, name, x, y, width, height), button_(button)
{
    // The style goes in through the whole window record, so the other window attributes keep the
    // values the base constructor gave them.
    TWindowRecord window = windowAttributes();
    window.style = style;
    setWindowAttributes(window);
    setUpControl();
}

void TButtonControlObject::setUpControl()
{
    // The new parent owns the button and deletes it. Changing a widget's parent also hides it,
    // hence the show call at the end of the set-up.
    button_->setParent(this);
    button_->setCheckable(true);
    // Radio buttons with a common parent are exclusive by default, and Qt then refuses to uncheck
    // the checked one. With this off, showMark can clear the mark.
    button_->setAutoExclusive(false);
    button_->setGeometry(rect());
    button_->installEventFilter(this);
    button_->show();
    // The control has no automatic check: a click or a key leaves the mark as the variable set it.
    connect(button_, &QAbstractButton::clicked, this, [this] { button_->setChecked(markState_); });
    if (page())
        connect(page(), &TPanelPage::modeChanged, this, [this] { applyColours(); });
    applyColours();
}

void TButtonControlObject::applyColours()
{
    // The fill flags are cleared after the page has set its colours, and again after each mode
    // change, so both stay off.
    if (page())
        page()->applyControlColors(button_, TPanelPage::ControlClass::Button);
    // The object answers the control's colour request itself with a hollow brush, so the page
    // shows through in every mode, the designer's included.
    button_->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void TButtonControlObject::applyFont()
{
    // Without an own font, a default QFont drops an earlier setting and the button inherits its
    // font again.
    button_->setFont(control_.ownFont ? TFontMapping::toQFont(control_.font) : QFont());
}

void TButtonControlObject::setControlFields(const TButtonControlFields& fields)
{
    // Area is cut to 4 bits and datablock to 16, the room they have in the record. Datablock 300
    // is 0x012C: the kind byte gets 1, and the low byte 0x2C belongs to the flags word.
    control_ = fields;
    control_.caption = cutCaption(fields.caption);
    control_.area &= 0xF;
    control_.datablock &= 0xFFFF;
    // The high byte of the datablock number travels in the kind byte.
    setKindByte(std::uint8_t(control_.datablock >> 8));
    button_->setText(QString::fromLatin1(control_.caption.c_str()));
    applyFont();
    update();
}

std::string TButtonControlObject::cutCaption(const std::string& caption)
{
    return caption.substr(0, TButtonControlFields::maxCaption);
}

void TButtonControlObject::readControlRecord(TPanelStream& s, std::uint32_t flags,
                                             std::uint32_t highDatablockBit)
{
    // The common record must be read first, since it supplies the kind byte that completes the
    // datablock number. The remaining reads follow the order of writeControlRecord. If the stream
    // fails, the control fields keep their previous values.
    readRecord(s);
    TButtonControlFields f;
    f.area = TVariableFlags::area(flags);
    f.datablock = TVariableFlags::datablock(flags, highDatablockBit, kindByte());
    f.caption = s.readCountedString();
    f.ownFont = s.readU8() != 0;
    f.font = s.readLogFont();
    if (s.good())
        setControlFields(f);
}

std::uint32_t TButtonControlObject::controlFlags(std::uint32_t highDatablockBit) const
{
    return TVariableFlags::pack(control_.area, control_.datablock, highDatablockBit);
}

void TButtonControlObject::writeControlRecord(TPanelStream& s) const
{
    // The call names the base class so that a kind's writeRecord override can use this method
    // without calling itself endlessly.
    TPanelObject::writeRecord(s);
    s.writeCountedString(control_.caption);
    s.writeU8(control_.ownFont ? 1 : 0);
    s.writeLogFont(control_.font);
}

bool TButtonControlObject::canResizeByHandle() const
{
    return true;
}

void TButtonControlObject::kindCommand(UINT, WPARAM, LPARAM) {}

void TButtonControlObject::showMark(bool checked)
{
    if (checked == markState_)
        return;
    // The kept mark is also what the clicked handler restores, so the mark has to change through
    // this method; a direct setChecked would be undone by the next click.
    markState_ = checked;
    button_->setChecked(checked);
}

void TButtonControlObject::showEnabled(bool enabled)
{
    if (enabled == enabledState_)
        return;
    enabledState_ = enabled;
    button_->setEnabled(enabled);
}

int TButtonControlObject::finishPropertiesDialog(int result)
{
    if (result == 1) {
        button_->setText(QString::fromLatin1(control_.caption.c_str()));
        update();
    }
    return result;
}

LRESULT TButtonControlObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    const int address = variableAddress();
    switch (message) {
    case UsesChannel: {
        const int a = control_.area;
        // A variable without an address, or in one of these four areas, counts as using no
        // channel.
        if (address < 0 || a == PLC_AREA_SYSTEM || a == PLC_AREA_LOCAL || a == PLC_AREA_CONST ||
            a == PLC_AREA_OBJECTS)
            return 0;
        return int(wParam) == channel() ? 1 : 0;
    }
    case UsesAreaOnChannel:
        if (address < 0 || int(wParam) != channel() || int(lParam) != control_.area)
            return 0;
        // Register 0xFBFF still counts as a use of the area, 0xFC00 no longer does.
        return control_.area == PLC_AREA_REGISTER && address > lastRegisterAddress ? 0 : 1;
    case SetFont:
        // The font is copied from the caller's structure, and from then on counts as the object's
        // own. A null pointer changes nothing.
        if (lParam) {
            control_.ownFont = true;
            control_.font = *reinterpret_cast<const TLogFont*>(lParam);
            applyFont();
            button_->update();
        }
        return 0;
    case GetFont:
        if (lParam)
            *reinterpret_cast<TLogFont*>(lParam) = control_.font;
        return 0;
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

bool TButtonControlObject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button_)
        return TPanelObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Other events, keys and painting among them, go on to the button untouched.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning true after forwarding keeps the button from being pressed in the designer.
    if (!isRunning()) {
        // The control fills the object, so its points are the object's.
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    if (mouse->button() == Qt::RightButton)
        return true;
    // The release writes wherever the mouse is, as the captured button-up does.
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
        clickAction();
    return false;
}

void TButtonControlObject::paintEvent(QPaintEvent*)
{
    // The control paints itself; no selection frame is drawn over it.
}

void TButtonControlObject::resizeEvent(QResizeEvent* event)
{
    TPanelObject::resizeEvent(event);
    // The button must keep filling the object, because the event filter forwards mouse positions
    // without converting them.
    button_->setGeometry(rect());
}

void TButtonControlObject::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // These kinds open their dialog whatever the Shift key says.
        handleRightButtonDown(keyState(event->buttons(), event->modifiers()) & ~TWindowMessage::KeyShift);
        event->accept();
        return;
    }
    TPanelObject::mousePressEvent(event);
}

void TButtonControlObject::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepted without calling the base, so a double click does nothing here and does not travel
    // on to the parent widget.
    event->accept();
}
