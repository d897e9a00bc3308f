#include "studio/objects/TPanelObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TWaitCursor.h"
#include "studio/objects/TWritePendingMark.h"
#include "studio/script/TScriptSymbol.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRubberBand>

#include <algorithm>
#include <array>

namespace {

constexpr int axisHorizontal = 1;
constexpr int axisVertical = 2;

std::string cut(const std::string& text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

}  // namespace

TPanelObject::TPanelObject(TPanelPage* page) : TMessageWindow(page)
{
    window_.flags = 0;
    window_.style = TWindowRecord::styleChild | 0x10000000;  // child, visible
    window_.id = noStoredId;
    attachToPage(page);
}

TPanelObject::TPanelObject(TPanelPage* page, const std::string& name, int x, int y, int width,
                           int height)
    : TPanelObject(page)
{
    setName(name);
    setPageRect(QRect(x, y, width, height));
}

TPanelObject::TPanelObject(TPanelStream& stream, TPanelPage* page) : TPanelObject(page)
{
    // A failed read leaves the object on the page with its default values; the stream's own state
    // is what tells the caller.
    readRecord(stream);
}

TPanelObject::~TPanelObject()
{
    // The band is a child of the page and would outlive this object without the delete. If the
    // page has already destroyed it, the QPointer is null and the delete does nothing.
    delete rubberBand_;
    objectScript_.release();
    if (page_)
        page_->removeObject(this);
}

void TPanelObject::attachToPage(TPanelPage* page)
{
    page_ = page;
    setAttribute(Qt::WA_NoMousePropagation);
    if (page_) {
        page_->appendObject(this);
        // A child created after its page was shown stays hidden unless told otherwise.
        show();
    }
}

void TPanelObject::readRecord(TPanelStream& stream)
{
    // Everything is read into locals first, in the order writeRecord uses, so a stream that fails
    // midway changes no field.
    const std::uint32_t flags = stream.readU32();
    const TWindowRecord window = stream.readWindowRecord();
    const std::string script = stream.readCountedString();
    const bool visible = stream.readU8() != 0;
    // The byte exists only if its flag is set; reading it regardless would shift everything that
    // follows in the stream.
    const bool locked = (flags & flagLockedPresent) ? stream.readU8() != 0 : false;
    if (!stream.good())
        return;
    setWindowAttributes(window);
    setPageRect(QRect(window.x, window.y, window.width, window.height));
    setScript(script);
    visible_ = visible;
    locked_ = locked;
    // The channel sits in bits 29 to 31 and the kind byte in bits 8 to 15: flags 0x60000501 give
    // channel 3, kind byte 5 and a locked byte.
    channel_ = int(flags >> channelShift) & 7;
    kindByte_ = std::uint8_t(flags >> kindByteShift);
}

void TPanelObject::writeRecord(TPanelStream& stream) const
{
    const std::uint32_t flags = flagLockedPresent | (std::uint32_t(kindByte_) << kindByteShift) |
                                (std::uint32_t(channel_ & 7) << channelShift);
    stream.writeU32(flags);
    // A copy is adjusted because setPageRect and resizing change the widget geometry without
    // updating the rectangle in window_.
    TWindowRecord window = window_;
    const QRect rect = pageRect();
    window.x = rect.x();
    window.y = rect.y();
    window.width = rect.width();
    window.height = rect.height();
    // An object's window exists whenever its record is written, and an object window is
    // never minimised or maximised.
    window.flags |= TWindowRecord::flagAutoCreate;
    window.style &= ~(TWindowRecord::styleMinimize | TWindowRecord::styleMaximize);
    stream.writeWindowRecord(window);
    stream.writeCountedString(script_);
    stream.writeU8(visible_ ? 1 : 0);
    stream.writeU8(locked_ ? 1 : 0);
}

// --- operations

bool TPanelObject::canResizeByHandle() const
{
    return true;
}

void TPanelObject::getTextBackgroundSettings(int&) const {}

void TPanelObject::applyTextBackgroundSettings(bool) {}

bool TPanelObject::namedFlag(const std::string&) const
{
    return false;
}

const char* TPanelObject::kindName() const
{
    return "other";
}

std::string TPanelObject::positionText() const
{
    // mapTo requires page_ to be an ancestor widget. The result is in page widget coordinates,
    // such as (40,25), without the pageOrigin correction that pageRect applies.
    const QPoint offset = page_ ? mapTo(page_, QPoint(0, 0)) : pos();
    return "(" + std::to_string(offset.x()) + "," + std::to_string(offset.y()) + ")";
}

void TPanelObject::registerPolling(int, IDatabaseServer*) {}

void TPanelObject::scriptCycle(int, IDatabaseServer*, int) {}

void TPanelObject::kindOperation(WPARAM, LPARAM) {}

void TPanelObject::drawSelectionFrame(QPainter& painter)
{
    QPen pen(Qt::white);
    pen.setWidth(3);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outermost pixels, so two of its three pixels show.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRect(r);
}

int TPanelObject::readValueAsBoolean(int)
{
    return 0;
}

int TPanelObject::readValueAsInteger(int)
{
    return 0;
}

int TPanelObject::scriptPropertyRead(int code)
{
    switch (code) {
    case keyword_firstScan:
        return pageFirstScan() ? 1 : 0;
    case keyword_pulse1Hz:
        return pagePulse1Hz() ? 1 : 0;
    default:
        return 0;
    }
}

int TPanelObject::scriptPropertyWrite(int code, int value)
{
    // The calls below act on the widget and do not touch visible_, the flag that writeRecord
    // stores, so hiding an object from a script is not recorded here.
    switch (code) {
    case keyword_enable:
        setEnabled(value != 0);
        return 1;
    case keyword_show:
        setVisible(value != 0);
        return 1;
    default:
        return 0;
    }
}

int TPanelObject::writeValueFromObject(int, int)
{
    return 0;
}

// --- fields

void TPanelObject::setName(const std::string& name)
{
    name_ = cut(name, maxName);
    window_.title = name_;
    if (page_)
        page_->objectRenamed();
}

void TPanelObject::setNumericId(int id)
{
    // Accepted IDs are 0 to 65534. 70000 becomes -1 instead of wrapping to 4464 in the 16-bit
    // field, and the stored form of -1 is 0xFFFF.
    numericId_ = id >= 0 && id < noStoredId ? id : -1;
    window_.id = numericId_ < 0 ? noStoredId : std::uint16_t(numericId_);
}

void TPanelObject::setScript(const std::string& script)
{
    script_ = cut(script, maxScript);
    // The override comes from the cut text, so a directive beyond 256 bytes has no effect. Code
    // compiled earlier stays loaded until compileScript or a release.
    updateDeviceIdOverride();
}

void TPanelObject::setChannel(int channel)
{
    // Keeps the three bits the record has room for, so 9 becomes 1.
    channel_ = channel & 7;
}

void TPanelObject::setWindowAttributes(const TWindowRecord& window)
{
    // The record is copied before the setters run, because they write the cut title and the
    // checked ID into window_; the widget itself is not moved.
    window_ = window;
    setName(window.title);
    setNumericId(window.id == noStoredId ? -1 : window.id);
}

QRect TPanelObject::pageRect() const
{
    // With a page origin of (-50,0), a widget at x 30 lies at page x 80; setPageRect does the
    // reverse, 80 - 50 = 30.
    const QPoint origin = page_ ? page_->pageOrigin() : QPoint();
    return geometry().translated(-origin);
}

void TPanelObject::setPageRect(const QRect& rect)
{
    const QPoint origin = page_ ? page_->pageOrigin() : QPoint();
    setGeometry(rect.translated(origin));
}

void TPanelObject::updateDeviceIdOverride()
{
    deviceIdOverride_ = TScriptDirectives::deviceIdOverride(script_);
}

bool TPanelObject::hasTypeOverrideByte() const
{
    return TScriptDirectives::typeOverrideByte(script_);
}

bool TPanelObject::hasAlignRight() const
{
    return TScriptDirectives::alignRight(script_);
}

bool TPanelObject::hasAlignCenter() const
{
    return TScriptDirectives::alignCenter(script_);
}

bool TPanelObject::hasAlignLeft() const
{
    return TScriptDirectives::alignLeft(script_);
}

// --- scripts

bool TPanelObject::compileScript()
{
    objectScript_.release();
    // The old code is gone even if this fails, so an outdated script cannot keep running.
    return objectScript_.compile(*this);
}

void TPanelObject::runScript(int pageMode)
{
    if ((pageMode == 0 || pageMode == 2) && objectScript_.hasCode())
        objectScript_.run(*this);
}

bool TPanelObject::pageFirstScan() const
{
    return page_ && page_->firstScan();
}

bool TPanelObject::pagePulse1Hz() const
{
    return page_ && page_->pulse1Hz();
}

int TPanelObject::pageMode() const
{
    return page_ ? int(page_->sendMessage(TWindowMessage::PageModeQuery)) : 0;
}

bool TPanelObject::isRunning() const
{
    return page_ && TPanelPage::isRunning(pageMode());
}

// --- variable access

int TPanelObject::readRegister(IDatabaseServer* server, int area, int datablock, int address)
{
    // For this area datablock is the numeric ID of another object and address the index passed to
    // it; no server is needed. An ID not found on the page reads 0.
    if (area == PLC_AREA_OBJECTS) {
        TPanelObject* other = page_ ? page_->findObjectById(datablock) : nullptr;
        return other ? other->readValueAsInteger(address) : 0;
    }
    if (area == PLC_AREA_CONST)
        return address;
    if (!page_ || !server)
        return 0;
    INT value = 0;
    server->readRegister(area, datablock, address, deviceIdOverride_, &value);
    return value;
}

int TPanelObject::readByte(IDatabaseServer* server, int area, int datablock, int address)
{
    // Unlike readRegister, this has no object or constant area, and the device ID override is not
    // passed.
    if (!page_ || !server)
        return 0;
    INT value = 0;
    server->readByte(area, datablock, address, &value);
    return value;
}

int TPanelObject::readBooleanFromObject(int objectId, int k)
{
    TPanelObject* other = page_ ? page_->findObjectById(objectId) : nullptr;
    return other ? other->readValueAsBoolean(k) : 0;
}

int TPanelObject::writeRegister(int value, int area, int datablock, int address, WriteReport report,
                               WriteDone done)
{
    if (area == PLC_AREA_OBJECTS) {
        TPanelObject* other = page_ ? page_->findObjectById(datablock) : nullptr;
        return other ? other->writeValueFromObject(address, value) : 0;
    }
    return writeVariable(TVariableWriter::Kind::int16, area, datablock, address, value, report, std::move(done))
               ? 1
               : 0;
}

int TPanelObject::writeByte(int value, int area, int datablock, int address, WriteReport report,
                            WriteDone done)
{
    return writeVariable(TVariableWriter::Kind::byte, area, datablock, address, value, report, std::move(done))
               ? 1
               : 0;
}

bool TPanelObject::writeVariable(TVariableWriter::Kind kind, int area, int datablock, int address,
                                 std::int32_t value, WriteReport report, WriteDone done)
{
    TVariableWriter* writer = page_ ? page_->writerForChannel(channel_) : nullptr;
    if (!writer)
        return false;
    TVariableWriter::Request request;
    request.kind = kind;
    request.area = area;
    request.datablock = datablock;
    request.address = address;
    request.value = value;
    request.device = deviceIdOverride_;
    // A write nobody waits to hear about may give way to a newer one of the same variable.
    request.replaceable = report != WriteReport::operatorAction;
    static constexpr int sizes[] = {1, 16, 32, 32, 8};  // by TVariableWriter::Kind
    const QString variable = variableDesignation(area, datablock, sizes[int(kind)], address);
    ++pendingWrites_;
    const QPointer<TPanelObject> self(this);
    const bool answered =
        writer->write(request, [self, report, variable, done](const TVariableWriter::Result& result) {
            if (!self)
                return;
            self->writeFinished(result, report, variable);
            if (done)
                done(result);
        });
    if (!answered && self && pendingWrites_ > 0)
        showPendingLook(true);
    return true;
}

void TPanelObject::writeFinished(const TVariableWriter::Result& result, WriteReport report,
                                 const QString& variable)
{
    if (--pendingWrites_ == 0)
        showPendingLook(false);
    if (result.status == TVariableWriter::Status::written)
        scriptFailureShown_ = false;
    // The status bar of a test run keeps the channel's last refusal.
    if (result.status == TVariableWriter::Status::failed && page_ && isRunning())
        page_->setChannelErrorText(channel_, result.error);
    // A result that arrives after the run stopped has no one to tell.
    if (result.status != TVariableWriter::Status::failed || report == WriteReport::silent ||
        !page_ || pageMode() == TPanelPage::DesignerMode)
        return;
    if (report == WriteReport::script) {
        if (scriptFailureShown_)
            return;
        scriptFailureShown_ = true;
    }
    const QString reason = result.error.empty() ? QStringLiteral("The server gave no reason.")
                                                : QString::fromLatin1(result.error.c_str());
    const QString text = QStringLiteral("'%1' could not write %2:\r\n%3")
                             .arg(QString::fromLatin1(name_.c_str()), variable, reason);
    TInteraction::current().messageBox(this, text, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
}

void TPanelObject::showPendingLook(bool on)
{
    if (on == bool(waitCursor_))
        return;
    if (on) {
        waitCursor_ = std::make_unique<TWaitCursor>(*this);
        pendingMark_ = new TWritePendingMark(*this);
    } else {
        delete pendingMark_;
        waitCursor_.reset();
    }
}

QString TPanelObject::variableDesignation(int area, int datablock, int size, int address) const
{
    QString text = QStringLiteral("Channel%1.").arg(channel_);
    if (IDatabaseServer* server = serverOfMyChannel()) {
        std::array<CHAR, 257> buffer{};
        server->getVariableDesignation(area, datablock, size, address, deviceIdOverride_, buffer.data(), 256);
        buffer.back() = 0;
        text += QString::fromLatin1(buffer.data());
    }
    return text;
}

IDatabaseServer* TPanelObject::serverOfMyChannel() const
{
    return page_ ? page_->serverForChannel(channel_) : nullptr;
}

// --- resize by handle

namespace {

// Rectangle of two corners in exclusive right/bottom coordinates, normalized.
QRect spanned(QPoint a, QPoint b)
{
    // Corners may come in either order: anchor (40,30) and corner (10,50) give x 10, y 30, 30
    // wide, 20 high, so dragging past the anchor flips the rectangle instead of giving a negative
    // size.
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

void TPanelObject::beginHandleResize(int handle, QPoint)
{
    if (handle < 1 || handle > 8)
        return;
    const QRect r = pageRect();
    // Corners are added up by hand because QRect's right() and bottom() lie one pixel inside these
    // exclusive ones.
    const QPoint topLeft(r.x(), r.y());
    const QPoint topRight(r.x() + r.width(), r.y());
    const QPoint bottomRight(r.x() + r.width(), r.y() + r.height());
    const QPoint bottomLeft(r.x(), r.y() + r.height());
    // Handles 1/2, 3/4, 5/6 and 7/8 move the same corner; an edge handle locks one axis of it,
    // so the opposite corner is also the far end of the opposite edge.
    static constexpr std::array<int, 8> corner = {0, 0, 1, 1, 2, 2, 3, 3};
    const std::array<QPoint, 4> moving = {topLeft, topRight, bottomRight, bottomLeft};
    const std::array<QPoint, 4> fixed = {bottomRight, bottomLeft, topLeft, topRight};
    // For a rectangle at (10,20) of 100 by 50, handle 4 gives c = 1, start (110,20), anchor
    // (10,70) and the horizontal axis. Dragging to (130,99) yields corner (130,20), so only the
    // width changes, to 120.
    const int c = corner[std::size_t(handle - 1)];
    resizeHandle_ = handle;
    resizeStart_ = moving[std::size_t(c)];
    resizeAnchor_ = fixed[std::size_t(c)];
    resizeAxes_ = (handle == 2 || handle == 6)   ? axisVertical
                  : (handle == 4 || handle == 8) ? axisHorizontal
                                                 : axisHorizontal | axisVertical;
    resizeRect_ = r;
    if (page_) {
        // Created once and reused by later resizes; as the page is its parent, its geometry needs
        // the page origin added.
        if (!rubberBand_)
            rubberBand_ = new QRubberBand(QRubberBand::Rectangle, page_);
        rubberBand_->setGeometry(r.translated(page_->pageOrigin()));
        rubberBand_->show();
        rubberBand_->raise();
    }
}

QPoint TPanelObject::resizeCorner(QPoint pagePoint) const
{
    return QPoint((resizeAxes_ & axisHorizontal) ? pagePoint.x() : resizeStart_.x(),
                  (resizeAxes_ & axisVertical) ? pagePoint.y() : resizeStart_.y());
}

void TPanelObject::moveHandleResize(QPoint pagePoint)
{
    if (!resizeHandle_)
        return;
    resizeRect_ = spanned(resizeAnchor_, resizeCorner(pagePoint));
    if (rubberBand_ && page_)
        rubberBand_->setGeometry(resizeRect_.translated(page_->pageOrigin()));
}

void TPanelObject::endHandleResize(QPoint pagePoint, const std::function<QPoint(QPoint)>& snap)
{
    if (!resizeHandle_)
        return;
    // Snapping moves only the free axes; a locked one keeps its start value.
    const QPoint moved = resizeCorner(pagePoint);
    // Must run while resizeAxes_ is still set. With handle 2 starting at (10,20), pointer (57,17)
    // gives (10,17); an 8-pixel grid snaps that to (8,16), and the second resizeCorner restores x
    // to 10.
    const QPoint corner = snap ? resizeCorner(snap(moved)) : moved;
    resizeRect_ = spanned(resizeAnchor_, corner);
    resizeHandle_ = 0;
    resizeAxes_ = 0;
    if (rubberBand_)
        rubberBand_->hide();
    // Ending on the old rectangle does not mark the page modified.
    if (resizeRect_ != pageRect()) {
        setPageRect(resizeRect_);
        if (page_)
            page_->setModified();
    }
}

// --- messages and mouse

LRESULT TPanelObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case OpenProperties:
        return openPropertiesDialog();
    case Deselect:
        selected_ = false;
        update();
        if (page_)
            page_->update(geometry());
        return 0;
    case Select:
        selected_ = true;
        update();
        return 0;
    case QueryLocked:
        return locked_ ? 1 : 0;
    case Lock:
        locked_ = true;
        return 0;
    case Unlock:
        locked_ = false;
        return 0;
    default:
        // Run-time tick, uses channel, has fixed size, uses area, font and colour messages:
        // nothing in the base.
        return TMessageWindow::windowMessage(message, wParam, lParam);
    }
}

void TPanelObject::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintObject(painter);
    if (selected_)
        drawSelectionFrame(painter);
}

void TPanelObject::paintObject(QPainter&) {}

QPoint TPanelObject::toPagePoint(QPoint localPoint) const
{
    return localPoint + pageRect().topLeft();
}

void TPanelObject::forwardLeftButtonDown(WPARAM keys, QPoint localPoint)
{
    if (!page_)
        return;
    const LPARAM point = pointParam(toPagePoint(localPoint));
    // A locked object passes the press on as an ordinary button-down on the page, whereas an
    // unlocked one identifies itself by its handle; both carry page coordinates.
    if (locked_)
        page_->sendMessage(TWindowMessage::LeftButtonDown, keys, point);
    else
        page_->sendMessage(TWindowMessage::ObjectClicked, reinterpret_cast<WPARAM>(handle()),
                           point);
}

void TPanelObject::forwardLeftButtonUp(WPARAM keys, QPoint localPoint)
{
    if (page_)
        page_->postMessage(TWindowMessage::LeftButtonUp, keys, pointParam(toPagePoint(localPoint)));
}

void TPanelObject::handleRightButtonDown(WPARAM keys)
{
    // locked_ is not tested, so a locked object still opens its dialog.
    if ((keys & TWindowMessage::KeyShift) || !page_ || pageMode() != TPanelPage::DesignerMode ||
        page_->isProtected())
        return;
    if (openPropertiesDialog() == 1)
        page_->postMessage(TWindowMessage::PropertiesChanged, reinterpret_cast<WPARAM>(handle()),
                           reinterpret_cast<LPARAM>(this));
}

void TPanelObject::mousePressEvent(QMouseEvent* event)
{
    const WPARAM keys = keyState(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        forwardLeftButtonDown(keys, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        handleRightButtonDown(keys);
    event->accept();
}

void TPanelObject::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt leaves the released button out of buttons(), so the key state forwarded here no longer
    // includes the left button.
    if (event->button() == Qt::LeftButton)
        forwardLeftButtonUp(keyState(event->buttons(), event->modifiers()),
                            event->position().toPoint());
    event->accept();
}
