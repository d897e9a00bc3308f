#pragma once
// The base of every panel object: a child widget of its page holding the name, numeric ID,
// rectangle, channel, script text, the visible, selected and locked states and the directives
// read from the script. It answers the page's messages, forwards clicks to the page, draws the
// selection frame and gives the kinds access to PLC variables through the page's servers.
//
// Reading: a kind's record starts with its own flags word, so a kind constructor reads it in a
// delegating constructor before this base reads the common record:
//     TLed(TPanelStream& s, TPanelPage* p) : TLed(s, p, s.readU32()) {}
//     TLed(TPanelStream& s, TPanelPage* p, std::uint32_t ownFlags) : TPanelObject(s, p) ...
// Writing: the kind writes its own flags word, calls TPanelObject::writeRecord, then its fields.
#include "studio/document/TMessageWindow.h"
#include "studio/document/TWindowRecord.h"
#include "studio/objects/TObjectScript.h"
#include "studio/objects/TVariableWriter.h"

#include <QPoint>
#include <QPointer>
#include <QRubberBand>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPainter;
class QRubberBand;
class TObjectSnapshot;
class TPanelPage;
class TPanelStream;
class TWaitCursor;
struct IDatabaseServer;

class TPanelObject : public TMessageWindow {
    Q_OBJECT
public:
    static constexpr std::size_t maxName = 256;
    static constexpr std::size_t maxScript = 256;
    static constexpr std::uint16_t noStoredId = 0xFFFF;

    // Common object record flags.
    static constexpr std::uint32_t flagLockedPresent = 0x00000001;
    static constexpr int kindByteShift = 8;
    static constexpr int channelShift = 29;

    // A new object on the page; rectangle relative to the page's top-left corner.
    TPanelObject(TPanelPage* page, const std::string& name, int x, int y, int width, int height);
    // Reads the common object record.
    TPanelObject(TPanelStream& stream, TPanelPage* page);
    ~TPanelObject() override;

    TPanelPage* page() const { return page_; }

    // --- the twenty operations, in slot order
    virtual bool canResizeByHandle() const;                                          // 1
    virtual TPanelObject* clone(int dx, int dy, TPanelPage* page) const = 0;          // 2
    virtual std::unique_ptr<TObjectSnapshot> makeSnapshot() const = 0;               // 3
    virtual void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) = 0;        // 4
    virtual int openPropertiesDialog() = 0;                                          // 5
    virtual void writeRecord(TPanelStream& stream) const;                            // 6
    // state: -1 nothing reported yet, 0 or 1 the transparent flag, 2 mixed.
    virtual void getTextBackgroundSettings(int& state) const;                        // 7
    virtual void applyTextBackgroundSettings(bool transparent);                      // 8
    virtual bool namedFlag(const std::string& name) const;                          // 9
    virtual const char* kindName() const;                                            // 10
    virtual std::string positionText() const;                                        // 11
    virtual void registerPolling(int channel, IDatabaseServer* server);              // 12
    virtual void scriptCycle(int channel, IDatabaseServer* server, int pageMode);    // 13
    virtual void kindOperation(WPARAM wParam, LPARAM lParam);                        // 14
    virtual void drawSelectionFrame(QPainter& painter);                              // 15
    virtual int readValueAsBoolean(int k);                                           // 16
    virtual int readValueAsInteger(int k);                                           // 17
    virtual int scriptPropertyRead(int code);                                        // 18
    // Nonzero when the code was handled.
    virtual int scriptPropertyWrite(int code, int value);                            // 19
    virtual int writeValueFromObject(int k, int value);                              // 20

    // --- fields
    const std::string& name() const { return name_; }
    void setName(const std::string& name);
    int numericId() const { return numericId_; }  // -1 = none
    void setNumericId(int id);
    const std::string& script() const { return script_; }
    // Also recomputes the device ID override.
    void setScript(const std::string& script);
    bool isVisibleFlag() const { return visible_; }
    void setVisibleFlag(bool visible) { visible_ = visible; }
    bool isLocked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }
    int channel() const { return channel_; }
    void setChannel(int channel);
    std::uint8_t kindByte() const { return kindByte_; }
    void setKindByte(std::uint8_t value) { kindByte_ = value; }
    bool isSelected() const { return selected_; }
    int deviceIdOverride() const { return deviceIdOverride_; }
    void setDeviceIdOverride(int id) { deviceIdOverride_ = id; }

    // Window attributes as stored (title = name, style, extended style, creation parameter,
    // id = numeric ID, window flags, creation order); the rectangle comes from pageRect().
    // Setting them also sets the name and the numeric ID.
    const TWindowRecord& windowAttributes() const { return window_; }
    void setWindowAttributes(const TWindowRecord& window);
    std::uint16_t creationOrder() const { return window_.creationOrder; }
    void setCreationOrder(std::uint16_t order) { window_.creationOrder = order; }

    // Position and size relative to the page's top-left corner, whatever the scroll position.
    QRect pageRect() const;
    void setPageRect(const QRect& rect);

    // --- directives of the script text (plain, case-sensitive substring tests)
    bool hasTypeOverrideByte() const;
    bool hasAlignRight() const;
    bool hasAlignCenter() const;
    bool hasAlignLeft() const;

    // --- scripts
    TObjectScript& objectScript() { return objectScript_; }
    // Releases the previous code, compiles; shows the error itself. True on success.
    bool compileScript();
    // Runs the compiled code once when the page mode is 0 or 2.
    void runScript(int pageMode);
    bool pageFirstScan() const;
    bool pagePulse1Hz() const;

    // --- page mode as the page answers it (0 without a page)
    int pageMode() const;
    // On a page that runs its objects (test run or the panel device).
    bool isRunning() const;

    // --- variable access for the kinds; 0 without a page or server
    int readRegister(IDatabaseServer* server, int area, int datablock, int address);
    int readByte(IDatabaseServer* server, int area, int datablock, int address);
    int readBooleanFromObject(int objectId, int k);
    IDatabaseServer* serverOfMyChannel() const;

    // --- writes: every write to a PLC variable goes to the writer of the object's channel,
    // so the window goes on while the PLC takes its time. While one waits, the object shows
    // the wait cursor and its pending mark.
    // How a failed write is told: an operator's every time, with the object, its variable and
    // the server's reason; a script's once, until a write of the object succeeds again (a
    // script writes every cycle); a silent one never.
    enum class WriteReport { operatorAction, script, silent };
    using WriteDone = std::function<void(const TVariableWriter::Result&)>;
    // False when the channel has no server: nothing is written and done does not run.
    // Otherwise done runs once with the outcome, possibly before this returns. The address is
    // a bit address for a boolean; the object's device ID override goes with it.
    bool writeVariable(TVariableWriter::Kind kind, int area, int datablock, int address,
                       std::int32_t value, WriteReport report, WriteDone done = {});
    // A 16-bit register or a byte of the object's channel. The Objects area writes the other
    // object at once: 1 written, 0 not. Any other area: 1 handed to the writer, 0 no server.
    int writeRegister(int value, int area, int datablock, int address,
                      WriteReport report = WriteReport::operatorAction, WriteDone done = {});
    int writeByte(int value, int area, int datablock, int address,
                  WriteReport report = WriteReport::operatorAction, WriteDone done = {});
    bool isWritePending() const { return pendingWrites_ > 0; }
    // "Channel0." and the server's designation of a variable of the object's channel.
    QString variableDesignation(int area, int datablock, int size, int address) const;

    // --- resize by handle: 1 top-left, then clockwise to 8 left edge
    void beginHandleResize(int handle, QPoint pagePoint);
    void moveHandleResize(QPoint pagePoint);
    // snap maps a page point to the grid; the window is moved and sized in one step.
    void endHandleResize(QPoint pagePoint, const std::function<QPoint(QPoint)>& snap = {});
    bool isResizing() const { return resizeHandle_ != 0; }
    QRect resizeRect() const { return resizeRect_; }

protected:
    // For kinds that set up their fields themselves before the common record is read.
    explicit TPanelObject(TPanelPage* page);
    void readRecord(TPanelStream& stream);

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    // The kind's own drawing; the base draws nothing.
    virtual void paintObject(QPainter& painter);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The button-down and button-up handling of the base, for kinds that take the mouse first.
    void forwardLeftButtonDown(WPARAM keys, QPoint localPoint);
    void forwardLeftButtonUp(WPARAM keys, QPoint localPoint);
    void handleRightButtonDown(WPARAM keys);

private:
    void attachToPage(TPanelPage* page);
    void writeFinished(const TVariableWriter::Result& result, WriteReport report,
                       const QString& variable);
    void showPendingLook(bool on);
    QPoint toPagePoint(QPoint localPoint) const;
    QPoint resizeCorner(QPoint pagePoint) const;
    void updateDeviceIdOverride();

    TPanelPage* page_ = nullptr;
    std::string name_;
    int numericId_ = -1;
    std::string script_;
    bool visible_ = true;
    bool locked_ = false;
    int channel_ = 0;
    std::uint8_t kindByte_ = 0;
    bool selected_ = false;
    int deviceIdOverride_ = 0;
    TWindowRecord window_;
    TObjectScript objectScript_;

    int resizeHandle_ = 0;
    int resizeAxes_ = 0;  // 1 horizontal, 2 vertical
    QPoint resizeStart_;   // the moving corner when the resize began
    QPoint resizeAnchor_;  // the fixed corner
    QRect resizeRect_;
    // A child of the page, so that it can cover neighbours; it goes with this object.
    QPointer<QRubberBand> rubberBand_;

    int pendingWrites_ = 0;
    std::unique_ptr<TWaitCursor> waitCursor_;
    QPointer<QWidget> pendingMark_;
    bool scriptFailureShown_ = false;
};
