#pragma once
// The panel object the operator presses. It carries one of nineteen actions on a variable of
// its own and is drawn as a plain push button, as a lighted pushbutton whose face lights while
// a PLC bit is set, or from four state images. In test run it acts on the mouse and on its
// function key; in the designer it is edited like every object.
//
// Font and colour messages: GetFont and SetFont carry a TLogFont pointer in lParam; SetTextColor
// takes the colour in wParam; GetTextColor answers it and also stores it at lParam when given.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/button/TButtonFields.h"

#include <QFont>

#include <array>
#include <memory>

class TBitmapRenderer;

class TButtonObject : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 314;
    static constexpr int insertCommand = 306;

    // Record flags.
    static constexpr std::uint32_t flagFunctionKey = 1u << 0;
    static constexpr std::uint32_t flagMultiLine = 1u << 1;
    static constexpr std::uint32_t flagRegister = 1u << 2;
    static constexpr std::uint32_t flagLighted = 1u << 3;
    static constexpr int backgroundShift = 4;
    static constexpr std::uint32_t flagInvert = 1u << 8;
    static constexpr std::uint32_t flagImage = 1u << 9;
    static constexpr std::uint32_t flagTextColour = 1u << 10;
    static constexpr std::uint32_t flagStandardColors = 1u << 11;
    static constexpr std::uint32_t flagBackgroundHigh = 1u << 12;
    static constexpr std::uint32_t flagHighDatablock = 1u << 13;
    static constexpr std::uint32_t flagAvoidRead = 1u << 14;
    static constexpr int areaShift = 20;
    static constexpr int datablockShift = 24;

    // Window styles of the button window.
    static constexpr std::uint32_t styleMultiLine = 0x00002000;
    static constexpr std::uint32_t styleOwnerDraw = 0x0000000B;
    static constexpr std::uint32_t styleTabStop = 0x00010000;
    static constexpr std::uint32_t styleGroup = 0x00020000;
    static constexpr std::uint32_t styleBorder = 0x00800000;
    static constexpr std::uint32_t styleClipSiblings = 0x04000000;

    static constexpr UINT keyDown = 0x0100;
    static constexpr UINT keyUp = 0x0101;
    static constexpr LPARAM keyPreviouslyDown = LPARAM(1) << 30;

    // A new Button named "button", 101 x 51 pixels.
    TButtonObject(TPanelPage* page, int x, int y);
    TButtonObject(TPanelStream& stream, TPanelPage* page);
    ~TButtonObject() override;

    static void registerKind();

    const TButtonFields& fields() const { return fields_; }
    // Takes every field: the window style follows the flags, the image cache is emptied, repaint.
    void setFields(const TButtonFields& fields);
    // The images are decoded again at the next draw.
    void clearImageCache();
    // From the script's registerOffset directive.
    int registerOffset() const;

    // Run-time state.
    bool isActivated() const { return activated_; }
    bool isMomentaryPressed() const { return momentaryPressed_; }
    bool isPressedLook() const { return pressed_; }

    // The press and release actions; the mouse and the function key run them in test run only.
    void press();
    void release();

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override { return "Button"; }
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;

protected:
    explicit TButtonObject(TPanelPage* page);
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintObject(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void readButtonRecord(TPanelStream& stream);
    void updateWindowStyle();
    QFont buttonFont() const;
    std::string resolveImage(const std::string& name) const;

    // A lamp or activation bit; false when not valid.
    bool readStateBit(IDatabaseServer* server, int area, int datablock, int bit, bool& on);
    void writeBit(int state, WriteReport report = WriteReport::operatorAction);
    void writeRegisterValue(int value);
    void writeByteValue(int value);
    void wordAction(int code);
    void toggleFlag();
    // Change panel, Open terminal, Exit, Show options menu: the device decides.
    void performOnDevice();

    int usesChannel(int channel) const;
    int usesAreaOnChannel(int channel, int area) const;

    void paintPlain(QPainter& painter);
    void paintLighted(QPainter& painter);
    void paintImage(QPainter& painter);
    void paintCentredText(QPainter& painter, const QRect& area);

    TButtonFields fields_;
    bool activated_ = false;
    bool momentaryPressed_ = false;
    bool pressed_ = false;
    std::array<std::unique_ptr<TBitmapRenderer>, TButtonFields::imageSlots> images_;

    friend class TButtonSnapshot;
};
