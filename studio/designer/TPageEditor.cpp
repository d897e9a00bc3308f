/*
 * Turns mouse input and menu commands on a designer page into selections and undoable changes.
 * Page signals and an application-wide event filter drive the state in mode_, which is changed
 * through setMode. Changes to objects go through recordEdit, which keeps whole object records, or
 * recordValues, which keeps one value per object; both make the change first and push the step
 * afterwards. Undo and redo come back through applyStep. While recording_ is set, the page's
 * signals count as part of a step; otherwise they mean a change made past the undo stack.
 */
#include "studio/designer/TPageEditor.h"

#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TObjectValuesCommand.h"
#include "studio/designer/TObjectsCommand.h"
#include "studio/designer/TStackingOrder.h"
#include "studio/designer/TSizeHandle.h"
#include "studio/designer/dialogs/TDesignerPageDialogs.h"
#include "studio/designer/dialogs/TGridDlg.h"
#include "studio/designer/dialogs/TLedTypeDlg.h"
#include "studio/designer/dialogs/TPositionDlg.h"
#include "studio/designer/dialogs/TTextBackgroundDlg.h"
#include "studio/designer/dialogs/TTypefaceDlg.h"
#include "studio/document/TColor.h"
#include "studio/document/TGridSettings.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TSettingsFile.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/text/TTextObject.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

#include <cmath>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

using namespace TDesignerCommand;

namespace {

// The grey pen that outlines the markers of a multiple selection.
const QColor markerPen(128, 128, 128);

// The eight handle points of a window rectangle, 1 top-left clockwise to 8 left edge middle.
std::array<QPoint, 8> handlePoints(const QRect& r)
{
    // Right and bottom are x + width and y + height, one past QRect's own right() and bottom(). A
    // rectangle at 10, 20 of 30 by 40 has handle 2 at 25, 20 and handle 5 at 40, 60.
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const int cx = left + r.width() / 2, cy = top + r.height() / 2;
    return {QPoint(left, top), QPoint(cx, top), QPoint(right, top), QPoint(right, cy),
            QPoint(right, bottom), QPoint(cx, bottom), QPoint(left, bottom), QPoint(left, cy)};
}

// Kinds that take the page's default font when they are inserted.
bool takesDefaultFont(const TPanelObject* object)
{
    const std::string kind = object->kindName();
    return kind == "Text" || kind == "Time" || kind == "Date" || kind == "Numeric variable" ||
           kind == "Input";
}

bool isTextKind(const TPanelObject* object)
{
    const std::string kind = object->kindName();
    return kind == "Text" || kind == "Date" || kind == "Time" || kind == "Numeric variable";
}

// The font of an object that has one; false for kinds without text.
bool fontOf(TPanelObject* object, TLogFont& font)
{
    // The probe carries a face name no real font has. An object that answers the message
    // overwrites it; if it is still there, the object has no font and the caller's font stays
    // untouched.
    TLogFont probe;
    probe.faceName = std::string(1, '\x01');
    object->sendMessage(TWindowMessage::GetFont, 0, reinterpret_cast<LPARAM>(&probe));
    if (probe.faceName == std::string(1, '\x01'))
        return false;
    font = probe;
    return true;
}

// One value of each object, as an undo step keeps it.
template <class Value, Value (TPanelObject::*read)() const>
std::vector<Value> valuesOf(const TPanelPage&, const std::vector<TPanelObject*>& objects)
{
    // The unused page parameter gives this the same signature as ranksOf, so that recordValues can
    // take either as its reader.
    std::vector<Value> out;
    for (const TPanelObject* object : objects)
        out.push_back((object->*read)());
    return out;
}

void setRects(TPanelPage&, const std::vector<std::pair<TPanelObject*, QRect>>& changes)
{
    for (const auto& [object, rect] : changes)
        object->setPageRect(rect);
}

std::vector<std::size_t> ranksOf(const TPanelPage& page, const std::vector<TPanelObject*>& objects)
{
    // at throws for an object that is not in the page's stacking, so callers must pass objects of
    // this page.
    const auto ranks = TStackingOrder::ranks(page);
    std::vector<std::size_t> out;
    for (const TPanelObject* object : objects)
        out.push_back(ranks.at(object));
    return out;
}

void setRanks(TPanelPage& page, const std::vector<std::pair<TPanelObject*, std::size_t>>& changes)
{
    TStackingOrder::place(page, changes);
}

void setLocks(TPanelPage&, const std::vector<std::pair<TPanelObject*, bool>>& changes)
{
    for (const auto& [object, locked] : changes)
        object->sendMessage(locked ? TWindowMessage::Lock : TWindowMessage::Unlock);
}

}  // namespace

// Raises recording_ for a scope and puts the earlier value back at its end. The scopes nest: undo
// opens one and applyStep another inside it, and the flag stays up until the outer one closes.
class TPageEditor::Recording {
public:
    explicit Recording(TPageEditor& editor) : editor_(editor), was_(editor.recording_) { editor_.recording_ = true; }
    ~Recording() { editor_.recording_ = was_; }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

private:
    TPageEditor& editor_;
    bool was_;
};

TPageEditor::TPageEditor(TPanelPage* page, TGridSettings& grid, std::string settingsPath)
    : QObject(page), page_(page), grid_(grid), settingsPath_(std::move(settingsPath))
{
    // Handles are numbered from 1 to 8 while the array counts from 0; handlePoints and snapCorner
    // use the same numbers.
    for (int i = 0; i < 8; ++i) {
        handles_[std::size_t(i)] = new TSizeHandle(page, i + 1);
        handles_[std::size_t(i)]->setColor(TColor::toQColor(grid_.color));
    }
    band_ = new QRubberBand(QRubberBand::Rectangle, page);
    band_->hide();
    for (QWidget*& line : guideLines_) {
        line = new QWidget(page);
        line->setObjectName(QStringLiteral("alignmentGuide"));
        // A guide line lies right under the pointer during a drag and would otherwise take mouse
        // events meant for what is beneath it.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, QColor(255, 0, 255));
        line->setPalette(palette);
        line->hide();
    }
    // A press turns into a move only when the button is still down after the delay, so a short
    // click selects without shifting anything.
    moveTimer_.setSingleShot(true);
    moveTimer_.setInterval(moveDelayMs);
    connect(&moveTimer_, &QTimer::timeout, this, &TPageEditor::beginMove);
    connect(page, &TPanelPage::objectClicked, this, [this](TPanelObject* object, QPoint point) {
        objectClicked(object, point, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    connect(page, &TPanelPage::pageButtonDown, this, &TPageEditor::pageButtonDown);
    connect(page, &TPanelPage::pageButtonUp, this, &TPageEditor::buttonUp);
    connect(page, &TPanelPage::sizeHandlePressed, this, &TPageEditor::handlePressed);
    // A waiting insertion is dropped with the mode change, and the handles come or go with the new
    // mode.
    connect(page, &TPanelPage::modeChanged, this, [this] {
        cancelInsert();
        updateHandles();
    });
    // A dialog may have moved or resized the object.
    connect(page, &TPanelPage::objectPropertiesChanged, this, &TPageEditor::updateHandles);
    // Scrolling moves the objects' windows while their page coordinates stay the same, so the
    // handles have to be placed again.
    for (QScrollBar* bar : page->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        connect(bar, &QScrollBar::valueChanged, this, &TPageEditor::updateHandles);
    page->setHandlesPainter([this](QPainter& painter, const QRect&) { paintMarkers(painter); });
    // The page's own dialogs are the designer's; the page runs them through its seam.
    page->setDialogs(&TDesignerPageDialogs::instance());
    watchUndoStack();
    // Presses and moves go to the objects' own widgets, so the filter sits on the application and
    // picks out the events of this page.
    qApp->installEventFilter(this);
}

void TPageEditor::watchUndoStack()
{
    // QUndoStack takes a limit only while it is empty, so this comes before the first step.
    undoStack_.setUndoLimit(undoLevels);
    // A page that is modified already must not count as saved at the bottom of the stack.
    if (page_->isModified())
        undoStack_.resetClean();
    // The stack's own moves set the modified mark; the clean state is the saved page.
    connect(&undoStack_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        // Outside a step the clean state changes because the page was saved, and the page knows
        // that already.
        if (recording_)
            page_->setModified(!clean);
    });
    connect(&undoStack_, &QUndoStack::canUndoChanged, this,
            [this](bool canUndo) { page_->setUndoAvailable(canUndo); });
    // Saved (or loaded): the present step is the saved state.
    connect(page_, &TPanelPage::modifiedChanged, this, [this](bool modified) {
        // A step that returns to the saved state clears the modified mark too; only a clearing
        // from outside a step means the page was saved or loaded.
        if (!modified && !recording_)
            undoStack_.setClean();
    });
    // A change made past the stack cannot be undone: the saved state is out of the stack's reach.
    connect(page_, &TPanelPage::modificationMarked, this, [this] {
        if (recording_) {
            // recordEdit compares this count before and after a dialog to learn whether the page
            // was marked.
            ++marksWhileRecording_;
            return;
        }
        // With the flag up, the cleanChanged from resetClean reaches the page as a modified mark,
        // and a mark made by that is merely counted instead of coming back here.
        Recording recording(*this);
        undoStack_.resetClean();
    });
    // Objects that came or went past the stack leave its steps out of step with the list.
    connect(page_, &TPanelPage::objectListChanged, this, [this] {
        if (recording_ || undoStack_.count() == 0)
            return;
        Recording recording(*this);
        // Clearing makes the stack clean, which the handler above passes on as an unmodified page.
        // resetClean and setModified have to follow to put the mark back.
        undoStack_.clear();
        undoStack_.resetClean();
        page_->setModified();
    });
}

TPageEditor::~TPageEditor()
{
    // qApp is null when the page outlives the application object.
    if (qApp)
        qApp->removeEventFilter(this);
    // The stack says it empties as it goes, while the page may be half destroyed already.
    undoStack_.blockSignals(true);
}

bool TPageEditor::isEditable() const
{
    return page_->mode() == TPanelPage::DesignerMode && !page_->isProtected();
}

QPoint TPageEditor::snap(QPoint pagePoint) const
{
    return grid_.snapPoint(pagePoint);
}

// --- insertion

void TPageEditor::beginInsert(int command)
{
    // An unknown command changes nothing, so the mode never waits for an object that cannot be
    // made.
    if (!isEditable() || !TInsertRegistry::instance().find(command))
        return;
    setMode(InsertPending);
    pendingInsert_ = command;
    page_->setCursor(Qt::CrossCursor);
}

void TPageEditor::cancelInsert()
{
    if (mode_ != InsertPending)
        return;
    setMode(Idle);
    pendingInsert_ = 0;
    page_->unsetCursor();
}

TPanelObject* TPageEditor::insertAt(QPoint pagePoint)
{
    // Looked up before pendingInsert_ is reset. The waiting mode ends here even when nothing gets
    // inserted, so one command gives at most one object.
    const TInsertRegistry::Entry* entry = TInsertRegistry::instance().find(pendingInsert_);
    setMode(Idle);
    pendingInsert_ = 0;
    page_->unsetCursor();
    if (!entry || !isEditable())
        return nullptr;
    TPanelObject* object = nullptr;
    // No object is named as affected; recordEdit finds the new one because it was not in the
    // page's list before. When make returns null the records match and no step is pushed.
    recordEdit(QStringLiteral("Insert"), {}, [&] {
        hideHandles();
        const QPoint topLeft = snap(pagePoint);
        object = entry->make(page_, topLeft);
        if (!object)
            return;
        // A QRect built from two corners counts both of them, so a span of 100 by 50 gives 101 by
        // 51.
        if (entry->command == insertButton || entry->command == insertFrame) {
            // These reach to the snapped point 100 right and 50 below, that point included; only
            // the editor knows the grid.
            object->setPageRect(QRect(topLeft, snap(topLeft + QPoint(100, 50))));
        }
        // A text object takes the font through its fields, the other kinds through the SetFont
        // message.
        if (takesDefaultFont(object)) {
            if (auto* text = qobject_cast<TTextObject*>(object)) {
                TTextFields fields = text->fields();
                fields.font = page_->defaultFont();
                text->setFields(fields);
            } else {
                TLogFont font = page_->defaultFont();
                object->sendMessage(TWindowMessage::SetFont, 0, reinterpret_cast<LPARAM>(&font));
            }
        }
        // A new window is the topmost object already.
        raiseEditorWindows();
        select(object);
    });
    return object;
}

// --- mouse

void TPageEditor::objectClicked(TPanelObject* object, QPoint pagePoint, bool shift)
{
    // A second button pressed during a drag must not change the selection that is being dragged.
    if (!isEditable() || mode_ == BandSelecting || mode_ == Moving || mode_ == Resizing)
        return;
    // eventFilter follows moves while this is set, so lastPoint_ is current when the move timer
    // fires.
    buttonDown_ = true;
    if (mode_ == InsertPending) {
        insertAt(pagePoint);
        return;
    }
    if (shift) {
        // A shift click only toggles and starts no timer, so it cannot begin a move.
        selection_.toggle(object);
        updateHandles();
        return;
    }
    // Pressing an object that is selected already keeps the selection, so that several objects can
    // be dragged together.
    if (!selection_.contains(object))
        select(object);
    dragStart_ = pagePoint;
    lastPoint_ = pagePoint;
    moveTimer_.start();
}

void TPageEditor::pageButtonDown(WPARAM keys, QPoint pagePoint)
{
    if (!isEditable() || mode_ == BandSelecting || mode_ == Moving || mode_ == Resizing)
        return;
    buttonDown_ = true;
    if (mode_ == InsertPending) {
        insertAt(pagePoint);
        return;
    }
    // With shift, the first unlocked object in the stacking that holds the point is toggled and no
    // band starts. Where there is none, the band opens and the earlier selection stays.
    if (keys & TWindowMessage::KeyShift) {
        // Through a locked object onto an unlocked one below it: that one toggles.
        const auto stacking = page_->stackingOrder();
        for (TPanelObject* object : stacking)
            if (!object->isLocked() && object->pageRect().contains(pagePoint)) {
                selection_.toggle(object);
                updateHandles();
                return;
            }
    } else {
        // Without shift, the press on the page drops the earlier selection before the band
        // collects a new one.
        hideHandles();
        selection_.clear();
        refreshMarkers();
    }
    setMode(BandSelecting);
    dragStart_ = pagePoint;
    lastPoint_ = pagePoint;
    showBand(QRect(pagePoint, QSize(0, 0)));
}

void TPageEditor::handlePressed(int handle)
{
    const auto objects = selection_.objects();
    // Handles belong to a single selected object, and some objects refuse to be resized by them.
    if (!isEditable() || mode_ != Idle || objects.size() != 1 || !objects.front()->canResizeByHandle())
        return;
    buttonDown_ = true;
    resizing_ = objects.front();
    resizeHandle_ = handle;
    // Collected once at the start of the drag; the matches during the drag and at its end use this
    // collection.
    guides_.collect(*page_, objects);
    setMode(Resizing);
    hideHandles();
    // The pressed handle is hidden now and the window system drops its grab with it; its
    // cursor stays until the release.
    page_->setCursor(TSizeHandle::cursorOf(handle));
    // With the handle's grab gone, the page has to take the mouse itself to hear of the release;
    // endResize gives it back.
    captureMouse();
    resizing_->beginHandleResize(handle, QPoint());
}

void TPageEditor::captureMouse()
{
    // Qt lets only a visible widget grab the mouse.
    if (page_->isVisible())
        page_->grabMouse();
}

void TPageEditor::releaseMouse()
{
    // Leaves a grab alone that belongs to another widget.
    if (QWidget::mouseGrabber() == page_)
        page_->releaseMouse();
}

void TPageEditor::beginMove()
{
    const auto objects = selection_.objects();
    // The timer may fire after the state has changed, so everything the press relied on is checked
    // again.
    if (!buttonDown_ || mode_ != Idle || objects.empty() || !isEditable())
        return;
    hideHandles();
    moveUnion_ = selection_.unitedPageRect();
    // The pointer position at which the selection's top left corner would reach 0, 0. A press at
    // 130, 90 on a selection starting at 100, 50 gives 30, 40; a pointer at x 10 then counts as 30
    // and moves the selection by -100, exactly to the edge.
    moveLimit_ = dragStart_ - moveUnion_.topLeft();
    guides_.collect(*page_, objects);
    setMode(Moving);
    // The pointer may have moved during the delay, so the band starts at its latest place, not at
    // the press.
    showBand(moveUnion_.translated(lastPoint_ - dragStart_));
}

void TPageEditor::mouseMoved(QPoint pagePoint)
{
    lastPoint_ = pagePoint;
    switch (mode_) {
    case BandSelecting:
        showBand(QRect(dragStart_, pagePoint).normalized());
        break;
    case Moving: {
        // Clamped here to find the guides and again after their offsets are added, since a guide
        // could pull the selection past the page's left or top edge.
        QPoint p(std::max(pagePoint.x(), moveLimit_.x()), std::max(pagePoint.y(), moveLimit_.y()));
        const QRect moved = moveUnion_.translated(p - dragStart_);
        // The two calls may run in either order, because each leaves the other axis's guide line
        // as it is.
        p += QPoint(guideX(moved).offset, guideY(moved).offset);
        showBand(moveUnion_.translated(QPoint(std::max(p.x(), moveLimit_.x()), std::max(p.y(), moveLimit_.y())) -
                                       dragStart_));
        break;
    }
    case Resizing:
        // Follows guides but not the grid while the button is down; endResize snaps to the grid on
        // release.
        if (resizing_)
            resizing_->moveHandleResize(snapCorner(pagePoint, false));
        break;
    default:
        break;
    }
}

void TPageEditor::buttonUp(WPARAM keys, QPoint pagePoint)
{
    // Stopping the timer together with the flag makes sure a released button starts no move. In
    // idle mode nothing else is left to do.
    buttonDown_ = false;
    moveTimer_.stop();
    switch (mode_) {
    case BandSelecting:
        endBand(keys, pagePoint);
        break;
    case Moving:
        endMove(pagePoint);
        break;
    case Resizing:
        endResize(pagePoint);
        break;
    default:
        break;
    }
}

void TPageEditor::endBand(WPARAM keys, QPoint pagePoint)
{
    setMode(Idle);
    hideBand();
    // The band may be dragged up or to the left, so its corners are put in order first.
    const QRect band = QRect(dragStart_, pagePoint).normalized();
    for (TPanelObject* object : page_->objects()) {
        // An object counts only when it lies wholly inside the band; one that is merely touched
        // stays out.
        if (object->isLocked() || !band.contains(object->pageRect()))
            continue;
        // With shift, an object inside the band that was selected before drops out of the
        // selection.
        if (keys & TWindowMessage::KeyShift)
            selection_.toggle(object);
        else
            selection_.add(object);
    }
    updateHandles();
}

void TPageEditor::endMove(QPoint pagePoint)
{
    // Left before updateHandles runs, which shows no handles while the mode is Moving.
    setMode(Idle);
    hideBand();
    // The same limit as in mouseMoved, so the objects cannot go further left or up than the band
    // did.
    const QPoint p(std::max(pagePoint.x(), moveLimit_.x()), std::max(pagePoint.y(), moveLimit_.y()));
    const auto objects = selection_.objects();
    // A guide takes its axis; one object alone goes on the grid along an axis without one.
    const QRect moved = moveUnion_.translated(p - dragStart_);
    const TAlignmentGuides::Match x = guideX(moved), y = guideY(moved);
    // The matching has just shown its guide lines again; the drag is over, so they go.
    showGuides(std::nullopt, std::nullopt);
    const QPoint offset = p - dragStart_ + QPoint(x.offset, y.offset);
    // Holding the button without moving the pointer ends here and leaves no step.
    if (p != dragStart_ && !objects.empty())
        recordGeometry(QStringLiteral("Move"), objects, [&] {
            // One object snaps to the grid on an axis without a guide, with 0 as the lower bound
            // after snapping. Several objects share one offset, which keeps their distances;
            // snapping them singly would change these.
            if (objects.size() == 1) {
                const QPoint to = objects.front()->pageRect().topLeft() + offset;
                moveObjectTo(objects.front(), QPoint(std::max(0, x.line ? to.x() : grid_.snapX(to.x())),
                                                     std::max(0, y.line ? to.y() : grid_.snapY(to.y()))));
            } else {
                for (TPanelObject* object : objects)
                    moveObjectTo(object, object->pageRect().topLeft() + offset);
            }
        });
    updateHandles();
}

void TPageEditor::endResize(QPoint pagePoint)
{
    setMode(Idle);
    releaseMouse();
    // The object can be destroyed or leave the page during the drag; the state below is reset
    // either way.
    if (resizing_ && page_->holdsObject(resizing_.data())) {
        TPanelObject* object = resizing_.data();
        // The whole drag becomes one step. If the old rectangle is put back, the values before and
        // after match and no step is pushed.
        recordGeometry(QStringLiteral("Resize"), {object}, [&] {
            const QRect before = object->pageRect();
            object->endHandleResize(pagePoint, [this](QPoint p) { return snapCorner(p, true); });
            // A window without width or height could never be clicked or banded again.
            if (object->pageRect().isEmpty())
                object->setPageRect(before);
        });
    }
    resizing_ = nullptr;
    resizeHandle_ = 0;
    showGuides(std::nullopt, std::nullopt);
    page_->unsetCursor();
    updateHandles();
}

void TPageEditor::moveObjectTo(TPanelObject* object, QPoint topLeft)
{
    QRect r = object->pageRect();
    r.moveTopLeft(topLeft);
    object->setPageRect(r);
}

bool TPageEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole program, so the cheap test on the type comes first.
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWidgetType() || (widget != page_ && !page_->isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Asked first, because a click that opens a dialog is swallowed and must not reach the object
    // as a press too.
    if (openPropertiesOnClick(widget, mouse))
        return true;
    // Each widget reports the pointer in its own coordinates, so the global position is mapped to
    // the page window, and taking off the page origin gives page coordinates.
    if (event->type() == QEvent::MouseMove) {
        // The widget that took the press keeps the mouse; moves are followed wherever they are.
        if (mode_ == BandSelecting || mode_ == Moving || mode_ == Resizing || buttonDown_)
            mouseMoved(page_->mapFromGlobal(mouse->globalPosition().toPoint()) - page_->pageOrigin());
        return false;
    }
    // Only a click on the page itself gets the menu; right clicks on objects were handled above,
    // except with shift.
    if (widget == page_ && mouse->button() == Qt::RightButton && isEditable() && mode_ == Idle) {
        emit contextMenuRequested(mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}

bool TPageEditor::openPropertiesOnClick(QWidget* widget, QMouseEvent* mouse)
{
    // A right click with shift is left to the widget.
    const bool right = mouse->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton &&
                       !(mouse->modifiers() & Qt::ShiftModifier);
    const bool twice = mouse->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton;
    if ((!right && !twice) || !isEditable() || mode_ == BandSelecting || mode_ == Moving || mode_ == Resizing)
        return false;
    TPanelObject* object = nullptr;
    // The click may land on a child widget inside an object, so the parents are searched up to the
    // page. holdsObject accepts only objects of this page.
    for (QWidget* w = widget; w && w != page_ && !object; w = w->parentWidget())
        if (auto* candidate = qobject_cast<TPanelObject*>(w); candidate && page_->holdsObject(candidate))
            object = candidate;
    // Handles and scroll bars keep their own clicks; the page's right button has its menu.
    if (!object && (widget != page_ || right))
        return false;
    if (twice) {
        // The second press of a double click starts no move; a locked object is clicked through.
        moveTimer_.stop();
        buttonDown_ = false;
        if (object && object->isLocked())
            object = nullptr;
    }
    // A double click on the bare page or on a locked object arrives without an object and opens
    // the page's own dialog. A right click keeps a locked object and opens that object's
    // properties.
    if (object)
        openProperties({object});
    else
        openProperties({});
    return true;
}

// --- handles, markers and the rubber band

void TPageEditor::hideHandles()
{
    // Hides the handles but keeps the selection, so updateHandles can bring them back.
    for (TSizeHandle* handle : handles_)
        handle->hide();
    refreshMarkers();
}

void TPageEditor::refreshMarkers()
{
    // Only where markers were or will be: a repaint of the whole page draws every object again.
    QRect now;
    const auto objects = selection_.objects();
    if (objects.size() > 1 && isEditable() && mode_ != Moving) {
        // The markers lie outside the objects by one side length, so each rectangle grows by that
        // much.
        const int s = TSizeHandle::sideAt(zoom_);
        for (const TPanelObject* object : objects)
            now = now.united(object->geometry().adjusted(-s, -s, s, s));
    }
    // The old area is repainted together with the new one; otherwise markers of a selection that
    // shrank or moved would stay on the screen.
    const QRect both = now.united(markedArea_);
    if (!both.isEmpty())
        page_->update(both);
    markedArea_ = now;
}

void TPageEditor::updateHandles()
{
    const auto objects = selection_.objects();
    const QColor colour = TColor::toQColor(grid_.color);
    // Handles are widgets and serve one object; several objects get markers painted by
    // paintMarkers instead.
    const bool single = objects.size() == 1 && isEditable() && mode_ != Moving && mode_ != Resizing;
    const auto points = single ? handlePoints(objects.front()->geometry()) : std::array<QPoint, 8>{};
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        handles_[i]->setColor(colour);
        if (single) {
            handles_[i]->centreOn(points[i]);
            handles_[i]->show();
            // Raised so that the object and its neighbours do not cover the handles.
            handles_[i]->raise();
        } else {
            handles_[i]->hide();
        }
    }
    refreshMarkers();
    // Sent on every update, also when only the place, mode or zoom changed, so a listener should
    // expect many calls with the same selection.
    emit selectionChanged();
}

void TPageEditor::setGuidesEnabled(bool on)
{
    guidesEnabled_ = on;
    if (!on)
        showGuides(std::nullopt, std::nullopt);
}

int TPageEditor::guideThreshold() const
{
    // The distance is in screen pixels and the guides in page units. With a distance of 6, zoom 2
    // gives 3 units and zoom 0.5 gives 12; the result never falls below 1.
    return std::max(1, int(std::lround(guideDistance / zoom_)));
}

// Offers the left edge, the centre and the right edge to the guides: x 100 with width 50 gives
// 100, 125 and 150. The line of the other axis is read back and shown again, so the two axes can
// be matched one after the other.
TAlignmentGuides::Match TPageEditor::guideX(const QRect& moved)
{
    TAlignmentGuides::Match match;
    if (guidesEnabled_)
        match = guides_.matchX({moved.x(), moved.x() + moved.width() / 2, moved.x() + moved.width()}, guideThreshold());
    showGuides(match.line, shownGuideY());
    return match;
}

TAlignmentGuides::Match TPageEditor::guideY(const QRect& moved)
{
    TAlignmentGuides::Match match;
    if (guidesEnabled_)
        match = guides_.matchY({moved.y(), moved.y() + moved.height() / 2, moved.y() + moved.height()}, guideThreshold());
    showGuides(shownGuideX(), match.line);
    return match;
}

QPoint TPageEditor::snapCorner(QPoint corner, bool toGrid)
{
    // Only the axes the handle moves look for a guide.
    const bool horizontal = resizeHandle_ != 2 && resizeHandle_ != 6;
    // Handles 2 and 6 sit in the middle of the top and bottom edges, 4 and 8 in the middle of the
    // right and left ones; the corners move both axes.
    const bool vertical = resizeHandle_ != 4 && resizeHandle_ != 8;
    TAlignmentGuides::Match x, y;
    if (guidesEnabled_) {
        if (horizontal)
            x = guides_.matchX({corner.x()}, guideThreshold());
        if (vertical)
            y = guides_.matchY({corner.y()}, guideThreshold());
    }
    showGuides(x.line, y.line);
    // A guide wins over the grid on its axis, and the grid is used only when asked for. An axis
    // the handle does not move can still be snapped to the grid here.
    return QPoint(x.line ? *x.line : toGrid ? grid_.snapX(corner.x()) : corner.x(),
                  y.line ? *y.line : toGrid ? grid_.snapY(corner.y()) : corner.y());
}

void TPageEditor::showGuides(std::optional<int> x, std::optional<int> y)
{
    // One screen pixel wide at every zoom, across the whole page window.
    const int width = std::max(1, int(std::lround(1 / zoom_)));
    // Index 0 is the vertical line at x, index 1 the horizontal line at y, as in guideLines_. No
    // value hides the line.
    const std::optional<int> lines[2] = {x, y};
    for (std::size_t i = 0; i < guideLines_.size(); ++i) {
        QWidget* line = guideLines_[i];
        if (!lines[i]) {
            line->hide();
            continue;
        }
        // Both coordinates get the line's value, but each line uses only the one of its own axis.
        const QPoint at = QPoint(*lines[i], *lines[i]) + page_->pageOrigin();
        line->setGeometry(i == 0 ? QRect(at.x(), 0, width, page_->height()) : QRect(0, at.y(), page_->width(), width));
        line->show();
        line->raise();
    }
}

std::optional<int> TPageEditor::shownGuideX() const
{
    // Reads the page coordinate back from the line widget, the reverse of showGuides. isHidden
    // tells whether the line itself was hidden; isVisible would also fail while the page is not on
    // the screen.
    if (guideLines_[0]->isHidden())
        return std::nullopt;
    return guideLines_[0]->x() - page_->pageOrigin().x();
}

std::optional<int> TPageEditor::shownGuideY() const
{
    if (guideLines_[1]->isHidden())
        return std::nullopt;
    return guideLines_[1]->y() - page_->pageOrigin().y();
}

void TPageEditor::setZoom(double zoom)
{
    zoom_ = zoom;
    for (TSizeHandle* handle : handles_)
        handle->setZoom(zoom);
    // The handles change their size with the zoom, so they have to be centred on their points
    // again.
    updateHandles();
}

void TPageEditor::paintMarkers(QPainter& painter)
{
    const auto objects = selection_.objects();
    // The page can drop the selection itself (protecting does); the handles follow it.
    const bool single = objects.size() == 1 && isEditable() && mode_ != Moving && mode_ != Resizing;
    // Queued, because widgets should not be shown or hidden in the middle of painting.
    // updateHandles uses the same condition as here, so the two agree afterwards and the call does
    // not repeat itself.
    if (handles_[0]->isVisibleTo(page_) != single)
        QMetaObject::invokeMethod(this, &TPageEditor::updateHandles, Qt::QueuedConnection);
    if (!isEditable())
        return;
    if (objects.size() < 2 || mode_ == Moving)
        return;
    const int s = TSizeHandle::sideAt(zoom_);
    painter.save();
    // A pen of width 0 draws one pixel wide at any scale.
    painter.setPen(QPen(markerPen, 0));
    painter.setBrush(TColor::toQColor(grid_.color));
    for (const TPanelObject* object : objects) {
        const QRect r = object->geometry();
        const int l = r.x(), t = r.y(), rt = r.x() + r.width(), b = r.y() + r.height();
        // Half a side is taken off to centre the middle markers. With side 6, an object at 100,
        // 100 of 50 by 20 has cx 122 and cy 107, and its first marker starts at 94, 94.
        const int cx = l + r.width() / 2 - s / 2, cy = t + r.height() / 2 - s / 2;
        const QPoint corners[8] = {{l - s, t - s}, {cx, t - s}, {rt, t - s}, {rt, cy},
                                   {rt, b},        {cx, b},     {l - s, b},  {l - s, cy}};
        // The outline adds one pixel to the right and below, so the rectangle is drawn one smaller
        // to fill exactly s by s.
        for (const QPoint& c : corners)
            painter.drawRect(QRect(c, QSize(s - 1, s - 1)));
    }
    painter.restore();
}

void TPageEditor::showBand(const QRect& pageRect)
{
    // Takes page coordinates; the origin turns them into coordinates of the page window.
    band_->setGeometry(pageRect.translated(page_->pageOrigin()));
    band_->show();
    band_->raise();
}

void TPageEditor::hideBand()
{
    band_->hide();
}

void TPageEditor::raiseEditorWindows()
{
    // Objects that were just created or raised would cover the scroll bars and handles. The
    // handles come last and so end up above the bars.
    for (QScrollBar* bar : page_->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        bar->raise();
    for (TSizeHandle* handle : handles_)
        if (handle->isVisible())
            handle->raise();
}

// --- selection

void TPageEditor::select(TPanelObject* object)
{
    selection_.clear();
    selection_.add(object);
    updateHandles();
}

void TPageEditor::clearSelection()
{
    hideHandles();
    selection_.clear();
    updateHandles();
}

void TPageEditor::selectAll()
{
    if (!isEditable())
        return;
    // Adds to the selection; locked objects are passed over here, as in the other ways of
    // selecting several.
    for (TPanelObject* object : page_->objects())
        if (!object->isLocked())
            selection_.add(object);
    updateHandles();
}

void TPageEditor::invertSelection()
{
    if (!isEditable())
        return;
    // Hidden before the toggling, since the object that carries the handles may drop out of the
    // selection.
    hideHandles();
    for (TPanelObject* object : page_->objects())
        if (!object->isLocked())
            selection_.toggle(object);
    updateHandles();
}

// --- undo

void TPageEditor::undo()
{
    // Not during a drag or a waiting insertion: a step may delete and rebuild the very objects the
    // mouse is working on.
    if (!isEditable() || mode_ != Idle || !undoStack_.canUndo())
        return;
    // The stack reports its clean state after the command has returned, when the scope inside
    // applyStep has ended already. This outer scope lets that report still reach the page's
    // modified mark.
    Recording recording(*this);
    undoStack_.undo();
}

void TPageEditor::redo()
{
    if (!isEditable() || mode_ != Idle || !undoStack_.canRedo())
        return;
    Recording recording(*this);
    undoStack_.redo();
}

void TPageEditor::applyStep(const std::function<std::vector<TPanelObject*>()>& apply)
{
    Recording recording(*this);
    hideHandles();
    // Emptied before the step runs, because the step may delete the selected objects.
    selection_.clear();
    // The objects the step returns become the selection, except the locked ones, for instance
    // after undoing an unlock.
    for (TPanelObject* object : apply())
        if (!object->isLocked())
            selection_.add(object);
    raiseEditorWindows();
    updateHandles();
}

void TPageEditor::recordEdit(const QString& name, const std::vector<TPanelObject*>& affected,
                             const std::function<void()>& change, bool pageSettings)
{
    if (!isEditable())
        return;
    // Covers the change as well as the push, so neither the objects that come and go nor the
    // modified mark are taken for a change past the stack.
    Recording recording(*this);
    const int marks = marksWhileRecording_;
    // Both sets only compare addresses, so pointers to objects that the change deletes do no harm
    // here.
    const std::unordered_set<const TPanelObject*> listed(page_->objects().begin(), page_->objects().end());
    const std::unordered_set<const TPanelObject*> touched(affected.begin(), affected.end());
    // The affected objects are written down before the change, which may delete them. The caller
    // has to name every object it alters or deletes; other existing objects are not recorded and
    // could not be undone.
    TObjectsCommand::Side before{TObjectRecord::capture(*page_, affected), std::nullopt};
    if (pageSettings)
        before.settings = TPageSettings::of(*page_);
    change();
    // What became of the affected objects, and every object the change made.
    std::vector<TPanelObject*> result;
    // A deleted object is no longer in the list and so is missing from the after side; a new one
    // is found because it was not listed before.
    for (TPanelObject* object : page_->objects())
        if (touched.count(object) || !listed.count(object))
            result.push_back(object);
    TObjectsCommand::Side after{TObjectRecord::capture(*page_, result), std::nullopt};
    if (pageSettings)
        after.settings = TPageSettings::of(*page_);
    // A dialog that was cancelled or confirmed without a difference gives equal sides and leaves
    // no step.
    if (after == before) {
        // A page dialog that marked the page without a change this step can see stays a change.
        if (pageSettings && marksWhileRecording_ != marks)
            undoStack_.resetClean();
    } else {
        // push calls redo at once, which the command lets pass, as the change is made already.
        undoStack_.push(new TObjectsCommand(*this, name, std::move(before), std::move(after)));
    }
    updateHandles();
}

// The lighter way for changes that leave the page's list alone: it keeps one value per object and
// the object's list place instead of whole records. read takes the values before and after, write
// sets them again on undo and redo, and change makes the first change itself.
template <class Value>
void TPageEditor::recordValues(const QString& name, const std::vector<TPanelObject*>& objects,
                               std::vector<Value> (*read)(const TPanelPage&, const std::vector<TPanelObject*>&),
                               void (*write)(TPanelPage&, const std::vector<std::pair<TPanelObject*, Value>>&),
                               const std::function<void()>& change, int mergeId)
{
    if (!isEditable() || objects.empty())
        return;
    Recording recording(*this);
    // Maps each object to its place in one pass, instead of searching the list for every object;
    // at throws for an object that is not on this page.
    std::unordered_map<const TPanelObject*, std::size_t> positions;
    for (std::size_t i = 0; i < page_->objects().size(); ++i)
        positions.emplace(page_->objects()[i], i);
    std::vector<std::size_t> indices;
    for (const TPanelObject* object : objects)
        indices.push_back(positions.at(object));
    const std::vector<QPointer<TPanelObject>> followed(objects.begin(), objects.end());
    std::vector<Value> before = read(*page_, objects);
    change();
    // Reading the values again would go through a dangling pointer if the change destroyed an
    // object, so the function ends without a step.
    if (std::any_of(followed.begin(), followed.end(), [](const auto& o) { return o.isNull(); }))
        return;
    std::vector<Value> after = read(*page_, objects);
    // Unchanged values push nothing. With a merge id other than -1 the stack may join the step to
    // the one before.
    if (after != before)
        undoStack_.push(new TObjectValuesCommand<Value>(*this, name, write, std::move(indices), std::move(before),
                                                        std::move(after), mergeId));
    updateHandles();
}

void TPageEditor::recordGeometry(const QString& name, const std::vector<TPanelObject*>& objects,
                                 const std::function<void()>& change, int mergeId)
{
    recordValues<QRect>(name, objects, valuesOf<QRect, &TPanelObject::pageRect>, setRects, change, mergeId);
}

// --- properties

void TPageEditor::openProperties(const std::vector<TPanelObject*>& objects)
{
    if (!isEditable())
        return;
    // An empty list stands for the page itself.
    if (objects.empty()) {
        editPage(QStringLiteral("Panel properties"), [this] { page_->runPanelPropertiesDialog(); });
        return;
    }
    recordEdit(QStringLiteral("Properties"), objects, [&] {
        // Each message may run a dialog with its own event loop, in which a later object can
        // vanish, so the pointers are followed and tested. The page is told of a change only when
        // the answer is 1.
        const std::vector<QPointer<TPanelObject>> followed(objects.begin(), objects.end());
        for (const QPointer<TPanelObject>& object : followed)
            if (object && object->sendMessage(TWindowMessage::OpenProperties) == 1)
                page_->sendMessage(TWindowMessage::PropertiesChanged, reinterpret_cast<WPARAM>(object->handle()),
                                   reinterpret_cast<LPARAM>(object.data()));
    });
}

void TPageEditor::editPage(const QString& name, const std::function<void()>& dialog)
{
    // No objects are named as affected: the step keeps the page settings and any objects the
    // dialog creates.
    recordEdit(name, {}, dialog, true);
}

// --- clipboard

void TPageEditor::copy()
{
    const auto objects = selection_.objects();
    // Copying with nothing selected leaves the clipboard as it was.
    if (objects.empty())
        return;
    TObjectClipboard& clipboard = TObjectClipboard::instance();
    clipboard.clear();
    for (const TPanelObject* object : objects)
        clipboard.add(object->makeSnapshot());
}

void TPageEditor::cut()
{
    const auto objects = selection_.objects();
    if (objects.empty() || !isEditable())
        return;
    // The list of objects is a copy of the selection, so it stays whole when the selection is
    // cleared inside. The handles and the selection let go of the objects before they are deleted.
    recordEdit(QStringLiteral("Cut"), objects, [&] {
        TObjectClipboard& clipboard = TObjectClipboard::instance();
        clipboard.clear();
        hideHandles();
        selection_.clear();
        for (TPanelObject* object : objects) {
            // The snapshot has to be taken while the object still exists.
            clipboard.add(object->makeSnapshot());
            delete object;
        }
    });
}

void TPageEditor::deleteSelection()
{
    const auto objects = selection_.objects();
    if (objects.empty() || !isEditable())
        return;
    // Naming the objects as affected puts their records on the before side, from which undo builds
    // them again.
    recordEdit(QStringLiteral("Delete"), objects, [&] {
        hideHandles();
        selection_.clear();
        for (TPanelObject* object : objects)
            delete object;
    });
}

void TPageEditor::paste()
{
    const TObjectClipboard& clipboard = TObjectClipboard::instance();
    if (clipboard.empty() || !isEditable())
        return;
    recordEdit(QStringLiteral("Paste"), {}, [&] {
        // On a page that holds objects the copies are shifted by 40 in both directions, so they do
        // not hide the originals; on an empty page they keep their places.
        const int offset = page_->objects().empty() ? 0 : 40;
        hideHandles();
        selection_.clear();
        // A snapshot that yields no object is skipped and the others are still pasted. The new
        // objects become the selection.
        for (const auto& snapshot : clipboard.snapshots())
            if (TPanelObject* object = snapshot->createObject(offset, offset, page_))
                selection_.add(object);
        raiseEditorWindows();
    });
}

void TPageEditor::duplicate()
{
    const auto objects = selection_.objects();
    if (objects.empty() || !isEditable())
        return;
    recordEdit(QStringLiteral("Duplicate"), {}, [&] {
        // Measured before the selection is cleared. Copies move right by the width of the whole
        // selection: a group from 100 to 180 is 80 wide, so the copy of an object at 100 goes to
        // 180.
        const int dx = selection_.unitedPageRect().width();
        hideHandles();
        selection_.clear();
        for (const TPanelObject* object : objects)
            if (TPanelObject* copy = object->clone(dx, 0, page_))
                selection_.add(copy);
        raiseEditorWindows();
    });
}

// --- stacking, align, centre, arrows, lock

void TPageEditor::bringToFront()
{
    const auto objects = selection_.objects();
    // recordValues refuses an empty selection and a page that cannot be edited, so neither is
    // tested here.
    recordValues<std::size_t>(QStringLiteral("Bring to front"), objects, ranksOf, setRanks, [&] {
        // Raised in selection order, so the last one ends on top of the others.
        for (TPanelObject* object : objects)
            object->raise();
        raiseEditorWindows();
    });
}

void TPageEditor::sendToBack()
{
    const auto objects = selection_.objects();
    recordValues<std::size_t>(QStringLiteral("Send to back"), objects, ranksOf, setRanks, [&] {
        // Lowered one after the other, so the last one ends at the very bottom.
        for (TPanelObject* object : objects)
            object->lower();
    });
}

void TPageEditor::align(Edge edge)
{
    const auto objects = selection_.objects();
    if (objects.size() < 2 || !isEditable())
        return;
    int reference = (edge == Left || edge == Top) ? 16384 : 0;
    for (const TPanelObject* object : objects) {
        const QRect r = object->pageRect();
        switch (edge) {
        case Left: reference = std::min(reference, r.x()); break;
        case Top: reference = std::min(reference, r.y()); break;
        case Right: reference = std::max(reference, r.x() + r.width()); break;
        case Bottom: reference = std::max(reference, r.y() + r.height()); break;
        }
    }
    // The reference is fixed before anything moves. With right edges at 40 and 70 it is 70, and an
    // object 30 wide goes to x 40; the other axis keeps its place.
    recordGeometry(QStringLiteral("Align"), objects, [&] {
        for (TPanelObject* object : objects) {
            const QRect r = object->pageRect();
            switch (edge) {
            case Left: moveObjectTo(object, {reference, r.y()}); break;
            case Top: moveObjectTo(object, {r.x(), reference}); break;
            case Right: moveObjectTo(object, {reference - r.width(), r.y()}); break;
            case Bottom: moveObjectTo(object, {r.x(), reference - r.height()}); break;
            }
        }
    });
}

void TPageEditor::centre(bool horizontal)
{
    const auto objects = selection_.objects();
    if (objects.empty() || !isEditable())
        return;
    int line = 0;
    if (objects.size() == 1) {
        line = horizontal ? page_->pageWidth() / 2 : page_->pageHeight() / 2;
    } else {
        int sum = 0;
        for (const TPanelObject* object : objects) {
            const QRect r = object->pageRect();
            sum += horizontal ? r.x() + r.width() / 2 : r.y() + r.height() / 2;
        }
        line = sum / int(objects.size());
    }
    recordGeometry(QStringLiteral("Center"), objects, [&] {
        for (TPanelObject* object : objects) {
            const QRect r = object->pageRect();
            if (horizontal)
                moveObjectTo(object, {line - r.width() / 2, r.y()});
            else
                moveObjectTo(object, {r.x(), line - r.height() / 2});
        }
    });
}

void TPageEditor::moveSelection(int dx, int dy)
{
    const auto objects = selection_.objects();
    if (mode_ != Idle || objects.empty() || !isEditable())
        return;
    // All objects are tested before the first one moves. If one would pass the left or top edge,
    // the whole selection stays and keeps its arrangement.
    for (const TPanelObject* object : objects) {
        const QRect r = object->pageRect();
        if (r.x() + dx < 0 || r.y() + dy < 0) {
            TInteraction::current().beep();
            return;
        }
    }
    // A burst of arrow keys is one step.
    recordGeometry(QStringLiteral("Move"), objects, [&] {
        for (TPanelObject* object : objects)
            moveObjectTo(object, object->pageRect().topLeft() + QPoint(dx, dy));
    }, arrowMergeId);
}

void TPageEditor::lockSelection()
{
    const auto objects = selection_.objects();
    if (objects.empty() || !isEditable())
        return;
    // The selection is emptied inside the change, as locked objects do not belong in it;
    // recordValues works on its own list and still reads the locks afterwards.
    recordValues<bool>(QStringLiteral("Lock"), objects, valuesOf<bool, &TPanelObject::isLocked>, setLocks, [&] {
        for (TPanelObject* object : objects)
            object->sendMessage(TWindowMessage::Lock);
        hideHandles();
        selection_.clear();
    });
}

void TPageEditor::unlockAll()
{
    if (!isEditable() || !page_->hasLockedObjects())
        return;
    // Every object of the page is recorded, also those that were not locked, so undo puts the
    // exact mix of locks back.
    recordValues<bool>(QStringLiteral("Unlock"), page_->objects(), valuesOf<bool, &TPanelObject::isLocked>, setLocks, [&] { page_->unlockAll(); });
}

// --- Format dialogs

std::pair<TLogFont, std::uint32_t> TPageEditor::textStyle() const
{
    // Starts from the page's defaults, which stand when no selected object has a font. Otherwise
    // the last object that has one supplies both font and colour.
    TLogFont font = page_->defaultFont();
    std::uint32_t colour = page_->defaultTextColor();
    for (TPanelObject* object : selection_.objects())
        if (fontOf(object, font))
            colour = std::uint32_t(object->sendMessage(TWindowMessage::GetTextColor));
    return {font, colour};
}

void TPageEditor::fontDialog()
{
    if (!isEditable())
        return;
    const auto objects = selection_.objects();
    // Plain variables: the step's change captures them.
    const auto style = textStyle();
    TLogFont font = style.first;
    std::uint32_t colour = style.second;
    // Only the font is chosen here; the colour found by textStyle goes to the objects and the page
    // along with it.
    if (!TInteraction::current().chooseFont(page_, font))
        return;
    recordEdit(QStringLiteral("Font"), objects, [&] {
        for (TPanelObject* object : objects) {
            object->sendMessage(TWindowMessage::SetFont, 0, reinterpret_cast<LPARAM>(&font));
            object->sendMessage(TWindowMessage::SetTextColor, WPARAM(colour));
        }
        // The page's defaults change too, which is why the step keeps the page settings. With
        // nothing selected, this is all that changes.
        page_->setDefaultFont(font);
        page_->setDefaultTextColor(colour);
    }, true);
}

void TPageEditor::typefaceDialog()
{
    if (!isEditable())
        return;
    const auto objects = selection_.objects();
    TLogFont font = textStyle().first;
    TTypefaceDlg dialog(page_, font.faceName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    font.faceName = dialog.faceName();
    // The page's default font stays as it is, so without a selection the records match and no step
    // is pushed.
    recordEdit(QStringLiteral("Typeface name"), objects, [&] {
        for (TPanelObject* object : objects)
            object->sendMessage(TWindowMessage::SetTypefaceName, 0, reinterpret_cast<LPARAM>(&font));
    });
}

void TPageEditor::textColourDialog()
{
    if (!isEditable())
        return;
    const auto objects = selection_.objects();
    std::uint32_t colour = textStyle().second;
    auto& custom = TSettingsFile::customColours();
    if (!TInteraction::current().chooseColour(page_, colour, custom))
        return;
    // The custom colours are saved once the dialog is accepted, outside the step, so undo does not
    // take them back.
    if (!settingsPath_.empty())
        TSettingsFile::writeCustomColours(settingsPath_, custom);
    recordEdit(QStringLiteral("Text color"), objects, [&] {
        page_->setDefaultTextColor(colour);
        for (TPanelObject* object : objects)
            object->sendMessage(TWindowMessage::SetTextColor, WPARAM(colour));
    }, true);
}

void TPageEditor::textBackgroundDialog()
{
    if (!isEditable())
        return;
    std::vector<TPanelObject*> texts;
    for (TPanelObject* object : selection_.objects())
        if (isTextKind(object))
            texts.push_back(object);
    if (texts.empty())
        return;
    // The same variable is handed to each object in turn, so the dialog opens with what they have
    // made of it together.
    int state = -1;
    for (const TPanelObject* object : texts)
        object->getTextBackgroundSettings(state);
    TTextBackgroundDlg dialog(page_, state);
    // State 2 decides for neither side and changes nothing; 1 turns the background on, any other
    // value turns it off.
    if (dialog.exec() != QDialog::Accepted || dialog.state() == 2)
        return;
    recordEdit(QStringLiteral("Text background"), texts, [&] {
        for (TPanelObject* object : texts)
            object->applyTextBackgroundSettings(dialog.state() == 1);
    });
}

void TPageEditor::ledTypeDialog()
{
    if (page_->isProtected())
        return;
    TLedTypeDlg dialog(page_, page_->ledDefaultSize());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int size = dialog.sizeType();
    // The default size is set and saved before the step and apart from it, so undoing the step
    // leaves it in place.
    page_->setLedDefaultSize(size);
    if (!settingsPath_.empty())
        TSettingsFile::writeLedDefaultSize(settingsPath_, size);
    const auto objects = selection_.objects();
    bool answers = false;
    for (TPanelObject* object : objects) {
        std::uint16_t current = 0;
        // An object counts as having a size when it returns 0 and also fills in a size other than
        // 0. current is reset for each object, so an earlier answer cannot carry over.
        if (object->sendMessage(TWindowMessage::GetLedSizeType, 0, reinterpret_cast<LPARAM>(&current)) == 0 &&
            current != 0)
            answers = true;
    }
    if (!answers)
        return;
    recordEdit(QStringLiteral("LED type"), objects, [&] {
        for (TPanelObject* object : objects)
            object->sendMessage(TWindowMessage::SetLedSizeType, WPARAM(size));
    });
}

void TPageEditor::positionDialog()
{
    const auto objects = selection_.objects();
    if (objects.empty() || !isEditable())
        return;
    TPositionDlg::Values shown;
    // Gives the value all objects share, or none where they differ.
    const auto common = [&](auto field) -> std::optional<int> {
        const int first = field(objects.front()->pageRect());
        for (const TPanelObject* object : objects)
            if (field(object->pageRect()) != first)
                return std::nullopt;
        return first;
    };
    shown[0] = common([](const QRect& r) { return r.x(); });
    shown[1] = common([](const QRect& r) { return r.y(); });
    shown[2] = common([](const QRect& r) { return r.width(); });
    shown[3] = common([](const QRect& r) { return r.height(); });
    TPositionDlg dialog(page_, shown);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TPositionDlg::Values taken = dialog.taken();
    // With every field left open there is nothing to write.
    if (std::none_of(taken.begin(), taken.end(), [](const auto& v) { return v.has_value(); }))
        return;
    recordGeometry(QStringLiteral("Position"), objects, [&] {
        for (TPanelObject* object : objects) {
            QRect r = object->pageRect();
            const bool fixed = object->sendMessage(TWindowMessage::HasFixedSize) != 0;
            // A field left open keeps each object's own value. Taking 20 for x and 50 for the
            // height on 5, 6, 7, 8 gives 20, 6, 7, 50, or 20, 6, 7, 8 when the size is fixed.
            r = QRect(taken[0].value_or(r.x()), taken[1].value_or(r.y()),
                      fixed ? r.width() : taken[2].value_or(r.width()),
                      fixed ? r.height() : taken[3].value_or(r.height()));
            object->setPageRect(r);
        }
    });
}

void TPageEditor::gridDialog()
{
    TGridDlg dialog(page_, grid_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    grid_ = dialog.settings();
    if (!settingsPath_.empty()) {
        // The assignment above replaced all the settings, so the path is set again before they are
        // written.
        grid_.settingsPath = settingsPath_;
        grid_.write();
    }
    page_->update();
    // The grid belongs to the settings file, not to the page, yet its dialog marks the page as it
    // always has; no step takes that back.
    page_->setModified();
    // The handles take their colour from the grid settings and have to be given the new one.
    updateHandles();
}

void TPageEditor::setMode(Mode mode)
{
    // Changes of mode_ go through here so that the page learns when a drag begins and ends; a
    // waiting insertion does not count as a drag.
    mode_ = mode;
    if (page_)
        page_->setDragInProgress(mode == BandSelecting || mode == Moving || mode == Resizing);
}
