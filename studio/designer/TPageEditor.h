#pragma once
// The editor of one page in designer mode: insertion, selection by click and band, moving and
// resizing with the mouse, the arrow keys, align and centre, stacking, the object clipboard,
// the undo stack, locking, the text formatting dialogs and the grid. It lives as a child of its
// page and ends with it.
//
// Every change to the page is one step on the undo stack (recordEdit, recordGeometry). The
// stack's clean state is the saved page: the page is modified exactly while the stack is away
// from it, and a change made past the stack (protection, the grid) makes the saved state
// unreachable by undo, so no edit is lost without the save question.
//
// Mouse points are page coordinates (relative to the page's top-left corner, scroll included).
#include "platform/WinTypes.h"
#include "studio/designer/TAlignmentGuides.h"
#include "studio/designer/TSelection.h"
#include "studio/document/TLogFont.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUndoStack>

#include <array>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QRubberBand;
class TGridSettings;
class QMouseEvent;
class TPanelObject;
class TPanelPage;
class TSizeHandle;

class TPageEditor : public QObject {
    Q_OBJECT
public:
    enum Mode { Idle, InsertPending, BandSelecting, Moving, Resizing };
    static constexpr int moveDelayMs = 250;

    // settingsPath: where the dialogs write the grid, the LED size and the custom colours.
    TPageEditor(TPanelPage* page, TGridSettings& grid, std::string settingsPath = {});
    ~TPageEditor() override;

    TPanelPage* page() const { return page_; }
    Mode mode() const { return mode_; }
    int pendingInsert() const { return pendingInsert_; }
    TSelection& selection() { return selection_; }
    std::vector<TPanelObject*> selected() const { return selection_.objects(); }
    const std::array<TSizeHandle*, 8>& handles() const { return handles_; }

    // --- insertion
    void beginInsert(int command);
    void cancelInsert();
    // The object of the pending command with its top-left corner at the snapped point.
    TPanelObject* insertAt(QPoint pagePoint);

    // --- mouse (page coordinates)
    void objectClicked(TPanelObject* object, QPoint pagePoint, bool shift);
    void pageButtonDown(WPARAM keys, QPoint pagePoint);
    void mouseMoved(QPoint pagePoint);
    void buttonUp(WPARAM keys, QPoint pagePoint);
    void handlePressed(int handle);
    // Starts the move of the selection when the button is still down (the 250 ms timer).
    void beginMove();

    // --- selection
    void select(TPanelObject* object);  // alone
    void selectAll();
    void invertSelection();
    void clearSelection();

    // --- operations of the Edit and Arrange menus
    void copy();
    void cut();
    void deleteSelection();
    void paste();
    void duplicate();
    void bringToFront();
    void sendToBack();
    enum Edge { Left, Right, Top, Bottom };
    void align(Edge edge);
    void centre(bool horizontal);
    // Arrow keys; beeps and moves nothing when an object would leave the page's left or top.
    void moveSelection(int dx, int dy);
    void lockSelection();
    void unlockAll();

    // --- Format and Options dialogs
    void fontDialog();
    void typefaceDialog();
    void textColourDialog();
    void textBackgroundDialog();
    void ledTypeDialog();
    void positionDialog();
    void gridDialog();


    // --- objects' and the page's properties dialogs, each one step
    // The dialog of each object in turn, or the page's Panel properties without objects.
    void openProperties(const std::vector<TPanelObject*>& objects);
    // A dialog of the page itself (background, size, channels, ...): its change is one step.
    void editPage(const QString& name, const std::function<void()>& dialog);

    // --- undo
    QUndoStack& undoStack() { return undoStack_; }
    static constexpr int undoLevels = 200;
    void undo();
    void redo();
    bool undoAvailable() const { return undoStack_.canUndo(); }
    // Runs change as one step named name: the records of the affected objects (and the page
    // settings when asked) before it, and after it what became of them and every object it
    // created. Nothing is recorded when nothing changed.
    void recordEdit(const QString& name, const std::vector<TPanelObject*>& affected,
                    const std::function<void()>& change, bool pageSettings = false);
    // Runs change as one step that moved or sized the objects; steps of one merge id merge.
    static constexpr int arrowMergeId = 1;
    void recordGeometry(const QString& name, const std::vector<TPanelObject*>& objects,
                        const std::function<void()>& change, int mergeId = -1);
    // Undo and redo of a step: the handles hidden, the step applied, its objects selected.
    void applyStep(const std::function<std::vector<TPanelObject*>()>& apply);

    // --- alignment guides while moving and resizing; the grid still applies to an axis no
    // guide takes
    static constexpr int guideDistance = 5;  // screen pixels
    void setGuidesEnabled(bool on);
    bool guidesEnabled() const { return guidesEnabled_; }
    // The guide lines shown now, in page coordinates.
    std::optional<int> shownGuideX() const;
    std::optional<int> shownGuideY() const;

    // The zoom the page is shown at: handles and markers keep their screen size.
    void setZoom(double zoom);
    double zoom() const { return zoom_; }

    // Places the handles or paints the markers of the current selection.
    void updateHandles();
    bool isEditable() const;

signals:
    // The right button went down on the empty page (global point); the window shows its menu.
    void contextMenuRequested(QPoint globalPoint);
    // The selection, or the place of a selected object, may have changed.
    void selectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // While set, the page's changes belong to a step of the stack.
    class Recording;

    // The page's default font and colour, overwritten by each selected object's in turn.
    std::pair<TLogFont, std::uint32_t> textStyle() const;
    void hideHandles();
    // Repaints where the markers of a multiple selection were and are now.
    void refreshMarkers();
    void captureMouse();
    void releaseMouse();
    void paintMarkers(QPainter& painter);
    void showBand(const QRect& pageRect);
    void hideBand();
    void raiseEditorWindows();
    QPoint snap(QPoint pagePoint) const;
    void modified();
    void endBand(WPARAM keys, QPoint pagePoint);
    void endMove(QPoint pagePoint);
    void endResize(QPoint pagePoint);
    void moveObjectTo(TPanelObject* object, QPoint topLeft);
    // A step whose change set one value of each object: stacking ranks or locks.
    template <class Value>
    void recordValues(const QString& name, const std::vector<TPanelObject*>& objects,
                      std::vector<Value> (*read)(const TPanelPage&, const std::vector<TPanelObject*>&),
                      void (*write)(TPanelPage&, const std::vector<std::pair<TPanelObject*, Value>>&),
                      const std::function<void()>& change, int mergeId = -1);
    void watchUndoStack();
    int guideThreshold() const;
    // The offsets that put an edge or centre of the rectangle on the nearest guides, per axis;
    // shows those guides.
    TAlignmentGuides::Match guideX(const QRect& moved);
    TAlignmentGuides::Match guideY(const QRect& moved);
    // The moved corner of a resize on the guides of its free axes, else on the grid.
    QPoint snapCorner(QPoint corner, bool toGrid);
    void showGuides(std::optional<int> x, std::optional<int> y);
    // A right press or a double click on an object or the page opens properties; true when taken.
    bool openPropertiesOnClick(QWidget* widget, QMouseEvent* mouse);
    // Also tells the page whether a drag is in progress: its one-second tick waits meanwhile.
    void setMode(Mode mode);

    TPanelPage* page_;
    TGridSettings& grid_;
    std::string settingsPath_;
    Mode mode_ = Idle;
    int pendingInsert_ = 0;
    bool buttonDown_ = false;
    TSelection selection_;
    std::array<TSizeHandle*, 8> handles_{};
    QPoint dragStart_;
    QPoint lastPoint_;
    QPoint moveLimit_;
    QRect moveUnion_;
    QRubberBand* band_ = nullptr;
    QTimer moveTimer_;
    // A key (Delete, Ctrl+Z) can destroy the object while the button is still down.
    QPointer<TPanelObject> resizing_;
    QUndoStack undoStack_;
    bool recording_ = false;
    double zoom_ = 1.0;
    TAlignmentGuides guides_;
    bool guidesEnabled_ = true;
    std::array<QWidget*, 2> guideLines_{};  // vertical, horizontal
    int resizeHandle_ = 0;
    QRect markedArea_;  // window coordinates
    int marksWhileRecording_ = 0;
};
