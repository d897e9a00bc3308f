#pragma once
// A lamp in one of five colours. Up to four bit conditions (red, green, yellow, blue), each
// with an invert flag and a priority, choose the colour; a fifth bit makes it flash. All five
// bits live in one variable of the object. Drawn from 12 or 16 pixel lamps, as an ellipse when
// it may have any size, or as a rectangle.
#include "studio/objects/TPanelObject.h"

#include <array>

class TLedObject : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 302;
    static constexpr int insertCommand = 301;
    static constexpr std::uint16_t unused = 0xFFFF;

    // LED flags.
    static constexpr std::uint32_t flagBluePresent = 1u << 0;
    static constexpr std::uint32_t flagPrioritiesPresent = 1u << 1;
    static constexpr std::uint32_t flagCircularClip = 1u << 2;
    static constexpr std::uint32_t flagInvertRed = 1u << 3;  // then green, yellow, blue, flash
    static constexpr std::uint32_t flagRectangle = 1u << 8;
    static constexpr std::uint32_t flagAnySize = 1u << 9;
    static constexpr std::uint32_t flagDatablockHigh = 1u << 10;
    static constexpr int areaShift = 20;
    static constexpr int datablockLowShift = 24;

    // Rows and states.
    enum Row { Red, Green, Yellow, Blue, Flash };
    enum State { Off = 0, YellowState = 1, GreenState = 2, RedState = 3, BlueState = 4 };

    // A new LED named "led" of the page's default size type.
    TLedObject(TPanelPage* page, int x, int y);
    TLedObject(TPanelStream& stream, TPanelPage* page);
    ~TLedObject() override;

    static void registerKind();

    // --- fields
    struct Fields {
        std::array<std::uint16_t, 5> bits{unused, unused, unused, unused, unused};
        std::array<bool, 5> invert{};
        // Red, green, yellow, blue.
        std::array<std::uint16_t, 4> priority{2, 4, 3, 1};
        int area = 0;
        int datablock = 0;
        int sizeType = 1;
        bool rectangle = false;
        bool anySize = false;
        bool circularClip = true;
        bool operator==(const Fields&) const = default;
    };
    const Fields& fields() const { return fields_; }
    // Also keeps the kind byte (the datablock's high byte) and the window size in step.
    void setFields(const Fields& fields);
    int registerOffset() const { return registerOffset_; }
    int state() const { return state_; }
    void setState(int state);
    bool flashPhaseOff() const { return flashPhaseOff_; }
    bool lampTest() const { return lampTest_; }
    bool dialogOpen() const { return dialogOpen_; }
    // In test run: a used bit of the variable has no valid value (or there is no server).
    bool isNotValid() const { return notValid_; }

    // The state the conditions give with the server (unchanged when none applies).
    int evaluate(IDatabaseServer* server);
    // Value and validity of one bit of the LED's variable.
    bool readBit(IDatabaseServer* server, std::uint16_t bit, bool* valid);
    // Test run stopped: shown again, and off.
    Q_INVOKABLE void resetDisplay();

    bool canResizeByHandle() const override;
    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    void drawSelectionFrame(QPainter& painter) override;
    int scriptPropertyRead(int code) override;
    int scriptPropertyWrite(int code, int value) override;

    // The lamp picture of a state: 16 or 12 pixels square.
    static const QImage& lamp(int state, bool large);
    // The circular outline of the 12 (size type 1) or 16 pixel lamp.
    static QRegion clipOutline(int sizeType);

protected:
    explicit TLedObject(TPanelPage* page);
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintObject(QPainter& painter) override;

private:
    TLedObject(TPanelStream& stream, TPanelPage* page, std::uint32_t ownFlags);
    void setUpWindow();
    void fitToSizeType();
    bool usesVariable() const;
    // Every used bit has a valid value.
    bool hasValidBits(IDatabaseServer* server);
    void showState(int state);

    Fields fields_;
    int registerOffset_ = 0;
    int state_ = Off;
    // The colour the conditions (or a script) left; the overrides of a cycle are shown, not kept.
    int keptState_ = Off;
    bool flashPhaseOff_ = false;
    bool lampTest_ = false;
    bool dialogOpen_ = false;
    bool notValid_ = false;
};
