#include "studio/document/TPanelPage.h"

#include "platform/ExecutableMemory.h"
#include "platform/TickCount.h"

#include "studio/document/TColor.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TVariableWriter.h"
#include "studio/objects/picture/TImageRenderer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <string_view>

#include <algorithm>

namespace {

// The system's light grey brush beside and below the page.
const QColor lightGreyBrush(0xC0, 0xC0, 0xC0);

// Advanced by the tick of every page, so with two pages open it rises twice per interval. Wrapping
// is harmless to the blink phase, which uses the lowest bit alone.
unsigned sharedBlinkCounter = 0;

// The limit counts bytes of the string; a text of exactly max bytes is returned whole.
std::string cut(const std::string& text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

}  // namespace

TPanelPage::TPanelPage(QWidget* owner, const std::string& title, int mode)
    : TMessageWindow(owner), defaultFont_(newPageFont()), title_(title), mode_(mode)
{
    // Promises Qt that paintEvent covers the whole window, so nothing is erased beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bars must exist before setGeometry below, because a resize event runs updateScrollRange,
    // which uses both.
    horizontalBar_ = new QScrollBar(Qt::Horizontal, this);
    verticalBar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {horizontalBar_, verticalBar_}) {
        bar->setSingleStep(1);
        bar->setPageStep(scrollPageStep);
    }
    // scrollTo sets the bars' values and so comes back through these two connections. The nested
    // call finds the target already reached and returns, which ends the loop.
    connect(horizontalBar_, &QScrollBar::valueChanged, this,
            [this](int value) { scrollTo(value, scrollPosition_.y()); });
    connect(verticalBar_, &QScrollBar::valueChanged, this,
            [this](int value) { scrollTo(scrollPosition_.x(), value); });
    horizontalBar_->setRange(0, scrollRange_.x());
    verticalBar_->setRange(0, scrollRange_.y());
    if (owner)
        setGeometry(0, ownerTopOffset, owner->width(), std::max(0, owner->height() - ownerTopOffset));
    // Needed besides the resize event: Qt holds that event back while a widget is hidden, and
    // without an owner no geometry is set here at all.
    updateScrollRange();

    lastPulse_ = GetTickCount();
    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(tickInterval);
    connect(tickTimer_, &QTimer::timeout, this, &TPanelPage::runTick);
    tickTimer_->start();
    cycleTimer_ = new QTimer(this);
    // Single shot, so each start reads scriptCycleInterval_ anew; a repeating timer would keep the
    // interval it was started with.
    cycleTimer_->setSingleShot(true);
    connect(cycleTimer_, &QTimer::timeout, this, [this] {
        // Re-armed first with the current interval, so a script that changes it takes effect.
        cycleTimer_->start(scriptCycleInterval_);
        runScriptCycle();
    });
    cycleTimer_->start(scriptCycleInterval_);
    // A changed background is decoded again at the next paint.
    connect(this, &TPanelPage::backgroundChanged, this, [this] { backgroundRenderer_.reset(); });
}

TPanelPage::~TPanelPage()
{
    // Objects are destroyed with the widget tree; they must not report back to a page that is
    // half gone.
    std::vector<TPanelObject*> objects = objects_;
    // Emptied before the deletes, so a removeObject call from a dying object finds nothing and
    // returns, and the local copy being walked stays unchanged.
    objects_.clear();
    objectSet_.clear();
    nameIndex_.clear();
    // Also those that already left the list and wait for a deferred delete.
    const std::unordered_set<TPanelObject*> listed(objects.begin(), objects.end());
    for (TPanelObject* child : findChildren<TPanelObject*>(Qt::FindDirectChildrenOnly))
        if (!listed.count(child))
            objects.push_back(child);
    for (TPanelObject* object : objects)
        delete object;
}

TLogFont TPanelPage::newPageFont()
{
    TLogFont font;
    // A negative height in a Windows logical font asks for the character height, not the cell
    // height.
    font.height = -32;
    font.weight = 400;
    font.faceName = "Arial";
    return font;
}

// --- size and scroller

void TPanelPage::setPageSize(int width, int height)
{
    pageWidth_ = width;
    pageHeight_ = height;
    // A smaller page may leave the scroll position outside the new range; this call also brings it
    // back.
    updateScrollRange();
    update();
}

void TPanelPage::updateScrollRange()
{
    // A bar is shown only while it has a range; showing one narrows the client, which can
    // give the other bar a range too.
    const int barWidth = verticalBar_->sizeHint().width();
    const int barHeight = horizontalBar_->sizeHint().height();
    bool horizontal = false, vertical = false;
    QPoint range;
    // Bars only get added from pass to pass, so three passes settle it. With 16-pixel bars, a 320
    // x 504 page in a 325 x 400 window gives range (0, 10) and a vertical bar; the client width of
    // 309 then gives (1, 10) and a horizontal bar; the client height of 384 finally gives (1, 12).
    for (int pass = 0; pass < 3; ++pass) {
        const int clientWidth = width() - (vertical ? barWidth : 0);
        const int clientHeight = height() - (horizontal ? barHeight : 0);
        range = QPoint(std::max(0, (pageWidth_ - clientWidth) / scrollUnit),
                       std::max(0, (pageHeight_ - clientHeight) / scrollUnit));
        // Disallowing the bars hides them but leaves the range, so scrollTo still works without
        // them.
        horizontal = scrollBarsAllowed_ && range.x() > 0;
        vertical = scrollBarsAllowed_ && range.y() > 0;
    }
    // Stored before the bars get it: setRange may clamp a bar's value and thereby call scrollTo,
    // which checks against scrollRange_.
    scrollRange_ = range;
    horizontalBar_->setRange(0, scrollRange_.x());
    verticalBar_->setRange(0, scrollRange_.y());
    horizontalBar_->setVisible(horizontal);
    verticalBar_->setVisible(vertical);
    layoutScrollBars();
    scrollTo(scrollPosition_.x(), scrollPosition_.y());
}

QSize TPanelPage::clientSize() const
{
    // isVisibleTo asks whether the bar would show together with the page, so the result also holds
    // before the page itself is shown.
    return QSize(width() - (verticalBar_->isVisibleTo(this) ? verticalBar_->width() : 0),
                 height() - (horizontalBar_->isVisibleTo(this) ? horizontalBar_->height() : 0));
}

void TPanelPage::setScrollBarsAllowed(bool allowed)
{
    scrollBarsAllowed_ = allowed;
    updateScrollRange();
}

void TPanelPage::scrollTo(int unitsX, int unitsY)
{
    // Out-of-range requests stop at the edge. The clamp needs a range that is never negative,
    // which updateScrollRange ensures.
    const QPoint target(std::clamp(unitsX, 0, scrollRange_.x()),
                        std::clamp(unitsY, 0, scrollRange_.y()));
    if (target == scrollPosition_)
        return;
    // The objects move against the scroll direction: going from unit 2 to unit 5 gives (2 - 5) *
    // 10 = -30 pixels.
    const QPoint delta = (scrollPosition_ - target) * scrollUnit;
    // Must change before the bars are set below, or their valueChanged would enter scrollTo again
    // and move the objects twice.
    scrollPosition_ = target;
    moveObjectsBy(delta);
    horizontalBar_->setValue(target.x());
    verticalBar_->setValue(target.y());
    update();
}

void TPanelPage::moveObjectsBy(QPoint delta)
{
    for (TPanelObject* object : objects_)
        object->move(object->pos() + delta);
}

void TPanelPage::layoutScrollBars()
{
    const int barWidth = verticalBar_->sizeHint().width();
    const int barHeight = horizontalBar_->sizeHint().height();
    // isHidden reads the bar's own flag, not whether it is on screen, so the layout is right
    // before the page is shown. When both show, each ends short of the corner they would share.
    const bool both = !horizontalBar_->isHidden() && !verticalBar_->isHidden();
    horizontalBar_->setGeometry(0, height() - barHeight, std::max(0, width() - (both ? barWidth : 0)),
                                barHeight);
    verticalBar_->setGeometry(width() - barWidth, 0, barWidth,
                              std::max(0, height() - (both ? barHeight : 0)));
    // Objects are siblings of the bars and would otherwise cover them.
    horizontalBar_->raise();
    verticalBar_->raise();
}

void TPanelPage::resizeEvent(QResizeEvent* event)
{
    TMessageWindow::resizeEvent(event);
    // The range follows the client, so no part of the page becomes unreachable.
    updateScrollRange();
}

void TPanelPage::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of a usual wheel. An angle of 240 gives 2 steps, so the page
    // scrolls up by 6 units or 60 pixels.
    const int steps = event->angleDelta().y() / 120;
    scrollTo(scrollPosition_.x(), scrollPosition_.y() - steps * 3);
    event->accept();
}

void TPanelPage::closeEvent(QCloseEvent* event)
{
    // Qt keeps a window open when its close event is ignored.
    event->ignore();
}

// --- background and text defaults

std::uint32_t TPanelPage::effectiveBackgroundColor() const
{
    return backgroundColorEnabled_ ? backgroundColor_ : disabledBackgroundColor;
}

void TPanelPage::setBackground(const std::string& imageName, bool colorEnabled, std::uint32_t color)
{
    // Cut before comparing, so setting the same overlong name again does not count as a change.
    const std::string image = cut(imageName, maxImageName);
    if (image == backgroundImage_ && colorEnabled == backgroundColorEnabled_ &&
        color == backgroundColor_)
        return;
    backgroundImage_ = image;
    backgroundColorEnabled_ = colorEnabled;
    backgroundColor_ = color;
    setModified();
    // The constructor connects this signal to dropping the cached renderer, so the repaint
    // requested next decodes the new picture.
    emit backgroundChanged();
    update();
}

void TPanelPage::setDefaultFont(const TLogFont& font)
{
    TLogFont taken = font;
    // A Windows logical font has room for 32 characters of face name, the last being the
    // terminator.
    taken.faceName = cut(taken.faceName, 31);
    if (taken == defaultFont_)
        return;
    defaultFont_ = taken;
    setModified();
}

void TPanelPage::setDefaultTextColor(std::uint32_t color)
{
    if (color == defaultTextColor_)
        return;
    defaultTextColor_ = color;
    setModified();
}

void TPanelPage::setAddressFormat(int format)
{
    if (format < 0 || format >= addressFormatCount || format == addressFormat_)
        return;
    addressFormat_ = format;
    setModified();
    update();
}

void TPanelPage::setDocumentInfo(const TDocumentInfo& info)
{
    if (info == documentInfo_)
        return;
    documentInfo_ = info;
    setModified();
}

void TPanelPage::setProperties(const TPanelProperties& properties)
{
    if (properties == properties_)
        return;
    properties_ = properties;
    setModified();
}

// --- protection

void TPanelPage::protect(const std::string& password)
{
    if (protected_)
        return;
    protected_ = true;
    password_ = cut(password, maxPassword);
    // Deselecting goes out as direct messages to the objects, so it works although the page is
    // already protected here.
    clearSelection();
    setModified();
    update();
}

void TPanelPage::removeProtection()
{
    if (!protected_)
        return;
    protected_ = false;
    password_.clear();
    setModified();
    update();
}

void TPanelPage::setProtection(bool isProtected, const std::string& password)
{
    protected_ = isProtected;
    password_ = cut(password, maxPassword);
}

// --- channels, reserved words, title

TCommParams& TPanelPage::commParams(int channel)
{
    // A channel outside 0 to 7 throws std::out_of_range; a negative one becomes a huge index and
    // throws too. The server accessors ignore such a channel instead.
    return channels_.at(std::size_t(channel));
}

const TCommParams& TPanelPage::commParams(int channel) const
{
    return channels_.at(std::size_t(channel));
}

void TPanelPage::setReservedWords(const std::array<std::uint32_t, 4>& words, std::uint16_t word16)
{
    reservedWords_ = words;
    reservedWord16_ = word16;
}

void TPanelPage::setTitle(const std::string& title)
{
    title_ = cut(title, TPanelObject::maxName);
}

// --- objects

void TPanelPage::appendObject(TPanelObject* object)
{
    if (!object || !objectSet_.insert(object).second)
        return;
    objects_.push_back(object);
    nameIndexValid_ = false;
    // Below the scroll bars (the object is not shown yet, so the bars are not repainted); a load
    // of many objects raises the bars once at its end instead.
    if (!loading_)
        object->stackUnder(horizontalBar_);
    emit objectListChanged();
}

void TPanelPage::removeObject(TPanelObject* object)
{
    if (objectSet_.erase(object) == 0)
        return;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    nameIndexValid_ = false;
    emit objectListChanged();
}

void TPanelPage::moveObjectInList(TPanelObject* object, std::size_t index)
{
    const auto it = std::find(objects_.begin(), objects_.end(), object);
    if (it == objects_.end())
        return;
    objects_.erase(it);
    objects_.insert(objects_.begin() + std::ptrdiff_t(std::min(index, objects_.size())), object);
    nameIndexValid_ = false;
}

void TPanelPage::setLoading(bool loading)
{
    loading_ = loading;
    if (!loading) {
        horizontalBar_->raise();
        verticalBar_->raise();
    }
}

TPanelObject* TPanelPage::findObjectByName(const std::string& name) const
{
    // The index is rebuilt on the first lookup after a change, so a series of appends costs one
    // rebuild. Any rename must call objectRenamed, or the object stays findable under its old
    // name.
    if (!nameIndexValid_) {
        nameIndex_.clear();
        for (TPanelObject* object : objects_)
            nameIndex_.emplace(object->name(), object);  // the first of a name stays
        nameIndexValid_ = true;
    }
    const auto it = nameIndex_.find(name);
    return it == nameIndex_.end() ? nullptr : it->second;
}

const std::shared_ptr<ExecutablePool>& TPanelPage::scriptMemory()
{
    // Created on first request. Whoever copies the shared pointer keeps the pool alive, even
    // beyond the page.
    if (!scriptMemory_)
        scriptMemory_ = std::make_shared<ExecutablePool>();
    return scriptMemory_;
}

TPanelObject* TPanelPage::findObjectById(int numericId) const
{
    // Objects without an id may all carry -1, so a negative search must not match the first of
    // them.
    if (numericId < 0)
        return nullptr;
    for (TPanelObject* object : objects_)
        if (object->numericId() == numericId)
            return object;
    return nullptr;
}

std::vector<TPanelObject*> TPanelPage::stackingOrder() const
{
    std::vector<TPanelObject*> order;
    // children() runs from the bottom of the stack to the top.
    const QObjectList& children = this->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* object = qobject_cast<TPanelObject*>(*it);
        // Skips objects that have left the list but are still children, such as those awaiting a
        // deferred delete. The cast already drops the scroll bars.
        if (object && holdsObject(object))
            order.push_back(object);
    }
    return order;
}

std::vector<TPanelObject*> TPanelPage::selectedObjects() const
{
    std::vector<TPanelObject*> selected;
    for (TPanelObject* object : objects_)
        if (object->isSelected())
            selected.push_back(object);
    return selected;
}

void TPanelPage::clearSelection()
{
    // Runs over the live list, so handling Deselect must not add or remove objects. The lock
    // functions below share this rule.
    for (TPanelObject* object : objects_)
        if (object->isSelected())
            object->sendMessage(TWindowMessage::Deselect);
}

bool TPanelPage::hasLockedObjects() const
{
    return std::any_of(objects_.begin(), objects_.end(), [](TPanelObject* object) {
        return object->sendMessage(TWindowMessage::QueryLocked) != 0;
    });
}

void TPanelPage::lockAll()
{
    for (TPanelObject* object : objects_)
        object->sendMessage(TWindowMessage::Lock);
}

void TPanelPage::unlockAll()
{
    for (TPanelObject* object : objects_)
        object->sendMessage(TWindowMessage::Unlock);
}

// --- state that is not stored

void TPanelPage::setMode(int mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // A new run starts without the last run's failures.
    for (int channel = 0; channel < channelCount; ++channel)
        setChannelErrorText(channel, {});
    update();
    for (TPanelObject* object : objects_) {
        if (mode == PanelMode && !object->isVisibleFlag())
            object->hide();
        object->update();
    }
    emit modeChanged(mode);
}

void TPanelPage::setModified(bool modified)
{
    if (modified)
        emit modificationMarked();
    if (modified == modified_)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

void TPanelPage::setShowVariableDesignations(bool show)
{
    // Protection freezes the setting in both directions: it can be neither switched on nor off.
    if (protected_ || show == showVariableDesignations_)
        return;
    showVariableDesignations_ = show;
    for (TPanelObject* object : objects_)
        object->update();
}

void TPanelPage::setShowBackgroundImage(bool show)
{
    if (protected_ || show == showBackgroundImage_)
        return;
    showBackgroundImage_ = show;
    update();
}

void TPanelPage::setLedDefaultSize(int size)
{
    if (size == 1 || size == 2)
        ledDefaultSize_ = size;
}

IDatabaseServer* TPanelPage::serverForChannel(int channel) const
{
    return channel >= 0 && channel < channelCount ? servers_[std::size_t(channel)] : nullptr;
}

void TPanelPage::setServerForChannel(int channel, IDatabaseServer* server)
{
    if (channel < 0 || channel >= channelCount || servers_[std::size_t(channel)] == server)
        return;
    servers_[std::size_t(channel)] = server;
    std::unique_ptr<TVariableWriter>& writer = writers_[std::size_t(channel)];
    writer.reset();
    if (server)
        writer = std::make_unique<TVariableWriter>(server);
}

TVariableWriter* TPanelPage::writerForChannel(int channel) const
{
    return channel >= 0 && channel < channelCount ? writers_[std::size_t(channel)].get() : nullptr;
}

const std::string& TPanelPage::channelErrorText(int channel) const
{
    static const std::string none;
    return channel >= 0 && channel < channelCount ? channelErrors_[std::size_t(channel)] : none;
}

void TPanelPage::setChannelErrorText(int channel, const std::string& text)
{
    if (channel < 0 || channel >= channelCount || channelErrors_[std::size_t(channel)] == text)
        return;
    channelErrors_[std::size_t(channel)] = text;
    emit channelErrorTextChanged(channel);
}

void TPanelPage::setScriptCycleInterval(int milliseconds)
{
    if (milliseconds > 0)
        scriptCycleInterval_ = milliseconds;
}

unsigned TPanelPage::blinkCounter()
{
    return sharedBlinkCounter;
}

void TPanelPage::runTick()
{
    // The blink counter stands still as well, so the phase resumes where it stopped.
    if (dragInProgress_)
        return;
    ++sharedBlinkCounter;
    const WPARAM phase = sharedBlinkCounter & 1;
    // Handling a tick may delete objects, and the weak pointers then turn null. Objects added
    // meanwhile are first served by the next tick.
    std::vector<QPointer<TPanelObject>> objects(objects_.begin(), objects_.end());
    for (int channel = 0; channel < channelCount; ++channel) {
        IDatabaseServer* server = servers_[std::size_t(channel)];
        for (const QPointer<TPanelObject>& object : objects) {
            if (!object || std::string_view(object->kindName()) == "Text")
                continue;
            // The channel goes into the high word and the blink phase into the low one: channel 3
            // in phase 1 sends 0x30001. The server argument is zero for a channel that has none.
            object->sendMessage(TWindowMessage::RunTimeTick, (WPARAM(channel) << 16) | phase,
                                reinterpret_cast<LPARAM>(server));
        }
    }
}

void TPanelPage::runScriptCycle()
{
    const std::uint32_t now = GetTickCount();
    // Unsigned subtraction survives the wrap of the 32-bit tick count: from 0xFFFFFF00 to
    // 0x00000300 it yields 0x400, or 1024 ms, and the pulse is due.
    if (now - lastPulse_ >= std::uint32_t(tickInterval)) {
        // Advances by the interval instead of jumping to now, so lateness does not add up: a cycle
        // at 1040 ms leaves 1000, and the next pulse is due at 2000. After a long stall,
        // successive cycles each pulse until the time is caught up.
        lastPulse_ += tickInterval;
        pulse1Hz_ = true;
    }
    // A script or a message box inside a write may delete objects: follow them weakly.
    std::vector<QPointer<TPanelObject>> objects(objects_.begin(), objects_.end());
    // All objects finish one channel before the next begins, so they see each other's results for
    // that channel in list order.
    for (int channel = 0; channel < channelCount; ++channel) {
        IDatabaseServer* server = servers_[std::size_t(channel)];
        for (const QPointer<TPanelObject>& object : objects)
            if (object)
                object->scriptCycle(channel, server, mode_);
    }
    // Both flags are cleared after the loops, so every object sees them on all eight channels of
    // the same cycle.
    firstScan_ = false;
    pulse1Hz_ = false;
}

void TPanelPage::applyControlColors(QWidget* control, ControlClass controlClass) const
{
    // Starting from the parent's palette drops a colour set by an earlier call, for instance
    // before a return to the designer.
    QPalette palette = control->parentWidget() ? control->parentWidget()->palette() : QPalette();
    bool opaque = true;
    if (mode_ != DesignerMode) {
        if (controlClass == ControlClass::Button)
            opaque = false;
        else if (backgroundColorEnabled_)
            palette.setColor(QPalette::Window, TColor::toQColor(backgroundColor_));
    }
    control->setPalette(palette);
    // With filling off, whatever lies beneath a button shows through; with it on, Qt fills the
    // control from the palette.
    control->setAutoFillBackground(opaque);
}

// --- painting

void TPanelPage::setBackgroundImagePainter(PaintHook hook)
{
    // An empty hook returns the page to drawing its background image itself.
    backgroundImagePainter_ = std::move(hook);
    update();
}

void TPanelPage::setGridPainter(PaintHook hook)
{
    gridPainter_ = std::move(hook);
    update();
}

void TPanelPage::setHandlesPainter(PaintHook hook)
{
    handlesPainter_ = std::move(hook);
    update();
}

void TPanelPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect pageArea(pageOrigin(), QSize(pageWidth_, pageHeight_));
    painter.fillRect(pageArea, TColor::toQColor(effectiveBackgroundColor()));
    // Everything outside the page area must be filled too, as Qt erases nothing here. A 320 x 504
    // page in a 400 x 600 window leaves 80 pixels at the right and 96 below.
    const QRegion rest = QRegion(rect()).subtracted(QRegion(pageArea));
    for (const QRect& part : rest)
        painter.fillRect(part, lightGreyBrush);
    if (!backgroundImage_.empty() && showBackgroundImage_) {
        if (backgroundImagePainter_)
            backgroundImagePainter_(painter, pageArea);
        else
            drawBackgroundImage(painter, pageArea);
    }
    // Painted last, so the grid lies over the background image and the handles over the grid.
    // Protection suppresses the grid hook but not the handles hook.
    if (mode_ == DesignerMode) {
        if (!protected_ && gridPainter_)
            gridPainter_(painter, pageArea);
        if (handlesPainter_)
            handlesPainter_(painter, pageArea);
    }
}

void TPanelPage::drawBackgroundImage(QPainter& painter, const QRect& pageArea)
{
    // The background's files lie beside the page file.
    const std::string file = TImageRenderer::resolve(backgroundImage_, TImageRenderer::folderOf(fileName_), true);
    // Comparing the resolved path also catches a changed page file name, which can move the folder
    // without backgroundChanged being emitted.
    if (!backgroundRenderer_ || backgroundRendererFile_ != file) {
        backgroundRenderer_ = TImageRenderer::forFile(file);
        backgroundRendererFile_ = file;
    }
    painter.save();
    // Intersecting keeps the clip already in force and confines the picture to the page area.
    painter.setClipRect(pageArea, Qt::IntersectClip);
    backgroundRenderer_->draw(0, pageArea, file, painter);
    painter.restore();
}

// --- keys

void TPanelPage::passKeyToButtons(UINT message, WPARAM virtualKey, LPARAM keyFlags, bool shiftHeld)
{
    if (!isRunning(mode_))
        return;
    keyShiftHeld_ = shiftHeld;
    const auto objects = objects_;
    for (TPanelObject* object : objects) {
        if (std::find(objects_.begin(), objects_.end(), object) != objects_.end() &&
            std::string_view(object->kindName()) == "Button")
            object->kindCommand(message, virtualKey, keyFlags);
    }
    keyShiftHeld_ = false;
}

bool TPanelPage::passFunctionKey(const QKeyEvent& key)
{
    if (key.key() < Qt::Key_F1 || key.key() > Qt::Key_F12)
        return false;
    const WPARAM virtualKey = WPARAM(0x70 + (key.key() - Qt::Key_F1));
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    // Held keys repeat as key-downs with the previous-state bit, never as key-ups.
    if (key.type() == QEvent::KeyPress)
        passKeyToButtons(keyDownMessage, virtualKey, key.isAutoRepeat() ? LPARAM(1) << 30 : 1, shift);
    else if (!key.isAutoRepeat())
        passKeyToButtons(keyUpMessage, virtualKey, LPARAM(0xC0000001), shift);
    return true;
}

// --- messages and mouse

QPoint TPanelPage::toPagePoint(QPoint windowPoint) const
{
    // Scrolled down 5 units, the origin is at y = -50, so a click at window y 20 becomes page y
    // 70.
    return windowPoint - pageOrigin();
}

void TPanelPage::relayToObjects(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto objects = objects_;
    for (TPanelObject* object : objects)
        object->sendMessage(message, wParam, lParam);
}

LRESULT TPanelPage::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case PageModeQuery:
        return mode_;
    case ObjectClicked:
        // A protected page selects nothing.
        if (protected_)
            return 0;
        // A handle that no longer belongs to an object yields null, and the notice is dropped.
        if (auto* object = qobject_cast<TPanelObject*>(fromHandle(reinterpret_cast<HWND>(wParam))))
            emit objectClicked(object, paramPoint(lParam));
        return 0;
    case PropertiesChanged:
        // The object may already be gone (a Text emptied by its dialog leaves the page).
        setModified();
        if (auto* object = qobject_cast<TPanelObject*>(fromHandle(reinterpret_cast<HWND>(wParam))))
            emit objectPropertiesChanged(object);
        return 0;
    case SizeHandlePressed:
        if (!protected_)
            emit sizeHandlePressed(int(wParam));
        return 0;
    // The point must already be in page coordinates; mousePressEvent converts it before sending.
    case LeftButtonDown:
        if (!protected_)
            emit pageButtonDown(wParam, paramPoint(lParam));
        return 0;
    // Unlike the press, the release is reported on a protected page too.
    case LeftButtonUp:
        emit pageButtonUp(wParam, paramPoint(lParam));
        return 0;
    case LampTest:
    case ShowVideo:
        relayToObjects(message, wParam, lParam);
        return 0;
    case RegisterPolling:
        // wParam is unsigned, so a negative channel arrives as a huge value and is dropped as
        // well.
        if (wParam < WPARAM(channelCount))
            emit registrationNotice(int(wParam));
        return 0;
    default:
        return TMessageWindow::windowMessage(message, wParam, lParam);
    }
}

void TPanelPage::mousePressEvent(QMouseEvent* event)
{
    // Sent as a message instead of emitted directly, so the protection check in windowMessage
    // applies here too.
    if (event->button() == Qt::LeftButton)
        sendMessage(TWindowMessage::LeftButtonDown, keyState(event->buttons(), event->modifiers()),
                    pointParam(toPagePoint(event->position().toPoint())));
    // Accepted for every button, so other clicks do not travel on to the owner.
    event->accept();
}

void TPanelPage::mouseReleaseEvent(QMouseEvent* event)
{
    // On release, Qt's buttons() no longer contains the button that went up, so the key state
    // lacks the left button, unlike on press.
    if (event->button() == Qt::LeftButton)
        sendMessage(TWindowMessage::LeftButtonUp, keyState(event->buttons(), event->modifiers()),
                    pointParam(toPagePoint(event->position().toPoint())));
    event->accept();
}

// --- page dialogs

bool TPanelPage::runDialog(TPageDialogs::Dialog dialog)
{
    return dialogs_ && dialogs_->run(dialog, *this);
}

bool TPanelPage::runBackgroundDialog()
{
    return runDialog(TPageDialogs::Dialog::Background);
}

bool TPanelPage::runPanelSizeDialog()
{
    return runDialog(TPageDialogs::Dialog::PanelSize);
}

bool TPanelPage::runPanelPropertiesDialog()
{
    return !protected_ && runDialog(TPageDialogs::Dialog::PanelProperties);
}

bool TPanelPage::runProtectDialog()
{
    return !protected_ && runDialog(TPageDialogs::Dialog::Protect);
}

bool TPanelPage::runRemoveProtectionDialog()
{
    return protected_ && runDialog(TPageDialogs::Dialog::RemoveProtection);
}
