#pragma once
// The editor of one page in designer mode: insertion, selection by click and band, moving and
// resizing with the mouse, the arrow keys, align and centre, stacking, the object clipboard,
// one level of undo, locking, the text formatting dialogs and the grid. It lives as a child
// of its page and ends with it. Every operation that changes stored content marks the page
// modified, so no edit is lost without the save question.
//
// Mouse points are page coordinates (relative to the page's top-left corner, scroll included).
#include "platform/WinTypes.h"
#include "studio/designer/TSelection.h"
#include "studio/document/TLogFont.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QRubberBand;
class TGridSettings;
class TObjectSnapshot;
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
    void undo();
    bool undoAvailable() const;
    void takeUndoSnapshot();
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


    // Places the handles or paints the markers of the current selection.
    void updateHandles();
    bool isEditable() const;

signals:
    // The right button went down on the empty page (global point); the window shows its menu.
    void contextMenuRequested(QPoint globalPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct UndoEntry {
        std::unique_ptr<TObjectSnapshot> snapshot;
        int stackRank;  // 0 for the topmost window
    };

    // The page's default font and colour, overwritten by each selected object's in turn.
    std::pair<TLogFont, std::uint32_t> textStyle() const;
    void hideHandles();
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
    std::vector<UndoEntry> undo_;
    QPoint undoScroll_;
};
