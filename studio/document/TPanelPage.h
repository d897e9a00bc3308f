#pragma once
// One panel page: the document and the window in which the designer edits it and the test run
// shows it. It owns the page properties, the eight channels, the protection, the document
// information and its objects, which are its child widgets.
//
// Setters of stored content mark the page modified when the value changes; the page size does
// not. The file loader sets the fields and then clears the modified flag.
#include "studio/document/TCommParams.h"
#include "studio/document/TDocumentInfo.h"
#include "studio/document/TLogFont.h"
#include "studio/document/TMessageWindow.h"
#include "studio/document/TPageDialogs.h"
#include "studio/document/TPanelProperties.h"
#include "studio/document/TWindowRecord.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ExecutablePool;
class QKeyEvent;
class QPainter;
class QScrollBar;
class QTimer;
class TImageRenderer;
class TPanelObject;
struct IDatabaseServer;
class TValueTextCache;
class TVariableWriter;

class TPanelPage : public TMessageWindow {
    Q_OBJECT
public:
    // PanelMode: the page runs on the operator's panel device; the mode query answers 0 there.
    enum Mode { PanelMode = 0, DesignerMode = 1, TestRunMode = 2 };
    // The page runs its objects (test run or panel device).
    static bool isRunning(int mode) { return mode == PanelMode || mode == TestRunMode; }

    static constexpr int channelCount = 8;
    static constexpr int newPageWidth = 320;
    static constexpr int newPageHeight = 504;
    static constexpr std::uint32_t newBackgroundColor = 0xF0F0F0;
    static constexpr std::uint32_t disabledBackgroundColor = 0xE0E0E0;
    static constexpr int ownerTopOffset = 31;     // below the designer's toolbar
    static constexpr int scrollUnit = 10;         // pixels per scroller unit
    static constexpr int scrollPageStep = 20;     // units
    static constexpr std::size_t maxImageName = 255;
    static constexpr std::size_t maxPassword = 256;
    static constexpr int addressFormatCount = 5;  // 0 Default .. 4 Siemens

    // A new page with every default, placed at (0, 31) in its owner and sized to the owner's
    // client area less the top 31 pixels.
    explicit TPanelPage(QWidget* owner, const std::string& title = {}, int mode = DesignerMode);
    ~TPanelPage() override;

    // --- size (device pixels); does not mark the page modified
    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }
    void setPageSize(int width, int height);

    // --- background
    bool backgroundColorEnabled() const { return backgroundColorEnabled_; }
    std::uint32_t backgroundColor() const { return backgroundColor_; }  // 0x00bbggrr
    const std::string& backgroundImage() const { return backgroundImage_; }
    // The colour that fills the page area: the background colour or light grey when disabled.
    std::uint32_t effectiveBackgroundColor() const;
    // Changes all three at once; when anything changed: modified, backgroundChanged(), repaint.
    void setBackground(const std::string& imageName, bool colorEnabled, std::uint32_t color);

    // --- text defaults for new text-like objects
    const TLogFont& defaultFont() const { return defaultFont_; }
    void setDefaultFont(const TLogFont& font);
    std::uint32_t defaultTextColor() const { return defaultTextColor_; }
    void setDefaultTextColor(std::uint32_t color);
    static TLogFont newPageFont();

    // --- address format (0 Default, 1 COMLI, 2 Modbus, 3 RREX, 4 Siemens)
    int addressFormat() const { return addressFormat_; }
    void setAddressFormat(int format);

    // --- document information
    const TDocumentInfo& documentInfo() const { return documentInfo_; }
    void setDocumentInfo(const TDocumentInfo& info);

    // --- page properties
    const TPanelProperties& properties() const { return properties_; }
    void setProperties(const TPanelProperties& properties);

    // --- protection
    bool isProtected() const { return protected_; }
    const std::string& password() const { return password_; }
    // Does nothing on a page that is already protected. Clears the selection, repaints and
    // marks modified.
    void protect(const std::string& password);
    // Clears password and flag, repaints and marks modified.
    void removeProtection();
    // As read from a file: sets the state without side effects.
    void setProtection(bool isProtected, const std::string& password);

    // --- channels 0 to 7; edited in place by the channel dialog, which then calls setModified
    TCommParams& commParams(int channel);
    const TCommParams& commParams(int channel) const;

    // --- reserved words, kept as read
    const std::array<std::uint32_t, 4>& reservedWords() const { return reservedWords_; }
    std::uint16_t reservedWord16() const { return reservedWord16_; }
    void setReservedWords(const std::array<std::uint32_t, 4>& words, std::uint16_t word16);

    // --- the page's own stored window attributes, kept as read (status, window flags, style,
    // extended style, creation parameter, id); the file writer adjusts style and rectangle
    const TWindowRecord& windowAttributes() const { return window_; }
    void setWindowAttributes(const TWindowRecord& window) { window_ = window; }

    // --- file name and the title the file keeps
    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& fileName) { fileName_ = fileName; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);

    // --- objects, in list (file) order. An object adds itself when it is created with the page
    // as its parent and removes itself when destroyed; appendObject ignores an object already
    // in the list.
    const std::vector<TPanelObject*>& objects() const { return objects_; }
    void appendObject(TPanelObject* object);
    void removeObject(TPanelObject* object);
    // Moves a listed object to a position of the list (the end when index is past it).
    void moveObjectInList(TPanelObject* object, std::size_t index);
    // Case-sensitive, first in list order; nullptr when none. Found through an index that an
    // object's rename drops (objectRenamed).
    TPanelObject* findObjectByName(const std::string& name) const;
    void objectRenamed() { nameIndexValid_ = false; }
    // Whether the object is one of this page's (a hash lookup: scripts ask on every access).
    bool holdsObject(const TPanelObject* object) const { return objectSet_.count(object) != 0; }
    // While a file is read, appended objects do not raise the scroll bars each time; ending
    // the load raises them once.
    void setLoading(bool loading);
    // The executable memory of the objects' compiled scripts, shared by the page's objects.
    const std::shared_ptr<ExecutablePool>& scriptMemory();
    // numericId -1 never matches.
    TPanelObject* findObjectById(int numericId) const;
    // The objects' windows from the topmost down.
    std::vector<TPanelObject*> stackingOrder() const;
    std::vector<TPanelObject*> selectedObjects() const;
    void clearSelection();
    bool hasLockedObjects() const;
    void lockAll();
    void unlockAll();

    // --- state that is not stored
    int mode() const { return mode_; }
    // Entering PanelMode hides the objects whose stored visible flag is off.
    void setMode(int mode);
    bool isModified() const { return modified_; }
    void setModified(bool modified = true);
    bool undoAvailable() const { return undoAvailable_; }
    void setUndoAvailable(bool available) { undoAvailable_ = available; }
    bool showVariableDesignations() const { return showVariableDesignations_; }
    void setShowVariableDesignations(bool show);
    bool showBackgroundImage() const { return showBackgroundImage_; }
    void setShowBackgroundImage(bool show);
    bool firstScan() const { return firstScan_; }
    void setFirstScan(bool on) { firstScan_ = on; }
    bool pulse1Hz() const { return pulse1Hz_; }
    void setPulse1Hz(bool on) { pulse1Hz_ = on; }
    // Size type of new LEDs: 1 (12 pixels) or 2 (16 pixels); other values are ignored.
    int ledDefaultSize() const { return ledDefaultSize_; }
    void setLedDefaultSize(int size);

    // --- component servers of a test run; none outside it
    IDatabaseServer* serverForChannel(int channel) const;
    // Each server gets the writer that carries the channel's writes; taking a server away
    // (or replacing it) ends its writer, which waits for the write in progress to return.
    void setServerForChannel(int channel, IDatabaseServer* server);
    TVariableWriter* writerForChannel(int channel) const;
    // The text of the last write the channel's server refused in this run (empty: none).
    const std::string& channelErrorText(int channel) const;
    void setChannelErrorText(int channel, const std::string& text);

    // --- run cycle: the timers run while the page exists; objects decide what to do per mode
    static constexpr int tickInterval = 1000;
    static constexpr int defaultScriptCycleInterval = 100;
    int scriptCycleInterval() const { return scriptCycleInterval_; }
    // Takes effect when the running cycle re-arms; values below 1 are ignored.
    void setScriptCycleInterval(int milliseconds);
    // The editor sets it while a drag runs, so the second tick does not repaint under it.
    void setDragInProgress(bool on) { dragInProgress_ = on; }
    // One run of each timer; the timers call these, tests and benchmarks may too.
    void runTick();
    void runScriptCycle();
    // Shared by all pages.
    static unsigned blinkCounter();

    // --- scroller (units of 10 pixels)
    QPoint scrollPosition() const { return scrollPosition_; }
    QPoint scrollRange() const { return scrollRange_; }
    void scrollTo(int unitsX, int unitsY);
    // Pixel offset of the page origin from the window origin (zero or negative).
    QPoint pageOrigin() const { return -scrollPosition_ * scrollUnit; }
    // The page area's client: the window less the scroll bars that are shown.
    QSize clientSize() const;
    // An offscreen picture of the page has no scroll bars.
    void setScrollBarsAllowed(bool allowed);

    // --- keys on a running page: a key-down (0x100) or key-up (0x101) of a virtual key with its
    // message flags (bit 30 set on an auto-repeat) goes to every Button; nothing in the designer
    static constexpr UINT keyDownMessage = 0x0100;
    static constexpr UINT keyUpMessage = 0x0101;
    void passKeyToButtons(UINT message, WPARAM virtualKey, LPARAM keyFlags, bool shiftHeld);
    // F1 to F12 as key-down and key-up messages for passKeyToButtons; false for other keys.
    bool passFunctionKey(const QKeyEvent& key);
    // Whether Shift was held for the key being passed on.
    bool keyShiftHeld() const { return keyShiftHeld_; }

    // --- painting hooks for the image and editing code; without a background image hook the
    // page draws its background image itself
    using PaintHook = std::function<void(QPainter&, const QRect& pageArea)>;
    void setBackgroundImagePainter(PaintHook hook);
    void setGridPainter(PaintHook hook);
    void setHandlesPainter(PaintHook hook);

    // --- system controls inside objects (check boxes and radio buttons are of the button
    // class, sliders of the trackbar class). Outside designer mode buttons are drawn on the
    // page's background and trackbars on a solid brush of the background colour when it is
    // enabled; otherwise, and always in the designer, they get the system colours. Kinds call it when they set up
    // their control and again on modeChanged.
    enum class ControlClass { Button, Trackbar };
    void applyControlColors(QWidget* control, ControlClass controlClass) const;

    // --- services of the window that shows the page (not owned; none until it sets them)
    // The value texts of the text format; without them the format shows its default text.
    TValueTextCache* valueTexts() const { return valueTexts_; }
    void setValueTexts(TValueTextCache* cache) { valueTexts_ = cache; }
    void setDialogs(TPageDialogs* dialogs) { dialogs_ = dialogs; }

    // --- page dialogs; each returns true when the user confirmed it, false also when the page
    // has no dialogs
    bool runBackgroundDialog();
    bool runPanelSizeDialog();
    bool runPanelPropertiesDialog();
    bool runProtectDialog();
    bool runRemoveProtectionDialog();

signals:
    // The page received the click notice of an unlocked object (point in page coordinates).
    // Neither this nor pageButtonDown comes while the page is protected.
    void objectClicked(TPanelObject* object, QPoint pagePoint);
    // A left button went down or up on the page itself or on a locked object.
    void pageButtonDown(WPARAM keys, QPoint pagePoint);
    void pageButtonUp(WPARAM keys, QPoint pagePoint);
    // An object's properties dialog was confirmed; the page is already marked modified.
    void objectPropertiesChanged(TPanelObject* object);
    // A size handle of the editor was pressed (1 top-left, clockwise to 8).
    void sizeHandlePressed(int handle);
    // Cached background pictures are stale.
    void backgroundChanged();
    void modifiedChanged(bool modified);
    // Every setModified(true), also on a page that is modified already.
    void modificationMarked();
    // An object joined or left the list.
    void objectListChanged();
    void modeChanged(int mode);
    // A channel's server posted its registration notice (channel 0 to 7).
    void registrationNotice(int channel);
    void channelErrorTextChanged(int channel);

protected:
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The page is closed only with its owner.
    void closeEvent(QCloseEvent* event) override;

private:
    void updateScrollRange();
    void layoutScrollBars();
    void moveObjectsBy(QPoint delta);
    void relayToObjects(UINT message, WPARAM wParam, LPARAM lParam);
    void drawBackgroundImage(QPainter& painter, const QRect& pageArea);
    QPoint toPagePoint(QPoint windowPoint) const;
    bool runDialog(TPageDialogs::Dialog dialog);

    int pageWidth_ = newPageWidth;
    int pageHeight_ = newPageHeight;
    bool backgroundColorEnabled_ = true;
    std::uint32_t backgroundColor_ = newBackgroundColor;
    std::string backgroundImage_;
    TLogFont defaultFont_;
    std::uint32_t defaultTextColor_ = 0;
    int addressFormat_ = 0;
    TDocumentInfo documentInfo_;
    TPanelProperties properties_;
    bool protected_ = false;
    std::string password_;
    std::array<TCommParams, channelCount> channels_;
    std::array<std::uint32_t, 4> reservedWords_{};
    std::uint16_t reservedWord16_ = 0xFFFF;
    TWindowRecord window_;
    std::string fileName_;
    std::string title_;
    std::vector<TPanelObject*> objects_;
    std::unordered_set<const TPanelObject*> objectSet_;
    mutable std::unordered_map<std::string, TPanelObject*> nameIndex_;
    mutable bool nameIndexValid_ = false;
    bool loading_ = false;
    std::shared_ptr<ExecutablePool> scriptMemory_;
    TValueTextCache* valueTexts_ = nullptr;
    TPageDialogs* dialogs_ = nullptr;

    int mode_ = DesignerMode;
    bool modified_ = false;
    bool undoAvailable_ = false;
    bool showVariableDesignations_ = false;
    bool showBackgroundImage_ = true;
    bool firstScan_ = false;
    bool pulse1Hz_ = false;
    int ledDefaultSize_ = 1;
    std::array<IDatabaseServer*, channelCount> servers_{};
    std::array<std::unique_ptr<TVariableWriter>, channelCount> writers_;
    std::array<std::string, channelCount> channelErrors_;
    int scriptCycleInterval_ = defaultScriptCycleInterval;
    bool dragInProgress_ = false;
    std::uint32_t lastPulse_ = 0;
    QTimer* tickTimer_ = nullptr;
    QTimer* cycleTimer_ = nullptr;

    QPoint scrollPosition_;
    QPoint scrollRange_{164, 148};
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    bool scrollBarsAllowed_ = true;

    bool keyShiftHeld_ = false;
    std::unique_ptr<TImageRenderer> backgroundRenderer_;
    std::string backgroundRendererFile_;
    PaintHook backgroundImagePainter_;
    PaintHook gridPainter_;
    PaintHook handlesPainter_;
};
