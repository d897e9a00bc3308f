#pragma once
// A Text whose text shows one PLC variable: an 8-, 16- or 32-bit value in one of the value
// formats, or a string. In the designer it shows the designation or an offline rendering; in
// test run it registers its variable, refreshes every script cycle, shows "**" while the value
// is not valid, and a click opens the change-value dialog that writes a new value.
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/numeric/TNumericFields.h"
#include "studio/objects/text/TTextObject.h"

#include <memory>

class TValueTextCache;

class TNumericVariable : public TTextObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 301;
    static constexpr int insertCommand = 303;
    static constexpr std::int32_t noLastValue = 0x7FFFFFFF;
    static constexpr const char* invalidText = "**";

    // Numeric flags of the record.
    static constexpr std::uint32_t flag32BitPresent = 0x01;
    static constexpr std::uint32_t flagAllowChange = 0x02;
    static constexpr std::uint32_t flagNoDesignation = 0x04;
    static constexpr std::uint32_t flagNoType = 0x08;
    static constexpr std::uint32_t flagNoComment = 0x10;
    static constexpr std::uint32_t flagPassword = 0x20;
    static constexpr std::uint32_t flagNumberFormatPresent = 0x40;
    static constexpr std::uint32_t flagDatablockHigh = 0x80;

    // A new Numeric variable "numericVariable", 100 x 20 pixels at x, y of the page.
    TNumericVariable(TPanelPage* page, int x, int y);
    TNumericVariable(TPanelStream& stream, TPanelPage* page);

    static void registerKind();

    const TNumericFields& numericFields() const { return numeric_; }
    // Takes every field; the next refresh renders anew.
    void setNumericFields(const TNumericFields& fields);
    TPhysScaling* phys() const { return phys_.get(); }
    void setPhys(std::unique_ptr<TPhysScaling> phys);

    // 8, 16 or 32.
    int valueWidth() const;
    bool byteOverride() const { return hasTypeOverrideByte(); }
    bool isValid() const { return valid_; }
    std::int32_t lastValue() const { return lastValue_; }
    bool isStringFormat() const;

    // The widest text of the format, and the fit mode it is measured with.
    std::string sizingSample() const;
    void refitToSample();

    // The three lines, the entry and the title of the change-value dialog.
    QString designationLine() const;
    QString typeLine() const;
    QString commentLine() const;
    QString dialogTitle() const;
    QString editText() const;
    // OK is offered: change allowed, not Const, a format that can be entered.
    bool canChangeValue() const;
    // A typed entry as it would be written, or why it is refused.
    TValueFormat::Entry checkEntry(const QString& typed) const;
    // Writes an accepted entry to the variable (run time); a failure is told when it comes.
    // done runs once with the outcome unless nothing could be written (no server).
    // False when nothing could be written (refused entry, no server): done does not run.
    bool writeEntry(const TValueFormat::Entry& entry, WriteDone done = {},
                    WriteReport report = WriteReport::operatorAction);
    // Opens the change-value dialog (run time).
    void showChangeValueDialog();

    // Called by the test run after its servers started.
    Q_INVOKABLE void prepareRun();

    bool canResizeByHandle() const override;
    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    int readValueAsBoolean(int k) override;
    int readValueAsInteger(int k) override;
    int scriptPropertyRead(int code) override;
    int scriptPropertyWrite(int code, int value) override;
    int writeValueFromObject(int k, int value) override;
    void fitToText(const std::string& text, int mode) override;
    std::string fitSample() const override;

    // Gives a copy every field of this object, shifted.
    void copyNumericInto(TNumericVariable& copy, int dx, int dy) const;

protected:
    explicit TNumericVariable(TPanelPage* page);
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // In the designer the lower-right corner of a text-format object is its sizing border.
    bool inSizingCorner(QPoint localPoint) const;
    void setUpWindow();
    void refresh(IDatabaseServer* server, int pageMode);
    void showText(const std::string& text);
    TValueFormat::Value valueInputs(std::int32_t raw, bool online) const;
    TValueTextCache* valueTexts() const;

    TNumericFields numeric_;
    bool sizingCursor_ = false;
    std::unique_ptr<TPhysScaling> phys_;
    std::int32_t lastValue_ = noLastValue;
    bool valid_ = false;
    bool forceRender_ = true;
    bool designationShown_ = false;
    bool wasOnline_ = false;
};
