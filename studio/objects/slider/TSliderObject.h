#pragma once
// A trackbar bound to one 8- or 16-bit PLC variable: it follows the variable and, when the
// operator drags it in test run, writes the new position, optionally while dragging, with a
// dead zone around zero and an automatic return to zero.
//
// Return to zero: after a release the thumb is left alone until the server has completed two
// more poll transactions (its System register 0xFC10), so a stale poll cannot pull it back.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/slider/TSliderFields.h"

class QSlider;

class TSliderObject : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 317;
    static constexpr int insertCommand = 314;
    static constexpr std::uint32_t flagUpdateImmediately = 0x1;
    static constexpr std::uint32_t flagDatablockHigh = 0x2;
    static constexpr std::uint32_t flagReturnToZero = 0x4;
    static constexpr int completedPollsRegister = 0xFC10;
    static constexpr std::uint32_t styleNoTicks = 0x0010;  // stored trackbar style

    // A new slider named "slider", 257 x 31 pixels at x, y of the page.
    TSliderObject(TPanelPage* page, int x, int y);
    TSliderObject(TPanelStream& stream, TPanelPage* page);

    static void registerKind();

    const TSliderFields& fields() const { return fields_; }
    // Takes every field, sets the trackbar range and repaints; the geometry stays.
    void setFields(const TSliderFields& fields);

    bool byteOverride() const { return hasTypeOverrideByte(); }
    std::int32_t lastValue() const { return lastValue_; }
    bool isDragging() const { return dragging_; }
    int holdOffCount() const { return holdOff_; }
    QSlider* trackbar() const { return trackbar_; }

    // The trackbar's two notifications in test run.
    void thumbMoving();
    void dragEnded();

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    int scriptPropertyRead(int code) override;
    int scriptPropertyWrite(int code, int value) override;

protected:
    TSliderObject(TPanelStream& stream, TPanelPage* page, std::uint32_t ownFlags);

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    explicit TSliderObject(TPanelPage* page);
    void setUp();
    void followMode();
    // The position fits the variable's format (unsigned or signed, 8 or 16 bits).
    bool fitsVariable(int pos) const;
    // 1 when handed to the writer or written to another object; 0 otherwise.
    bool write(int pos, WriteReport report, WriteDone done);
    int completedPolls(IDatabaseServer* server);

    TSliderFields fields_;
    QSlider* trackbar_ = nullptr;
    std::int32_t lastValue_ = 0;
    bool dragging_ = false;
    bool snapBack_ = false;
    int holdOff_ = 0;
    std::uint16_t pollsAtRelease_ = 0;
};
