#pragma once
// A bordered box showing one PLC register as text in one of five value formats; in test run a
// click opens a dialog that writes a new value. The register is 16 bits wide or, as a double
// register, 32. In the designer the box can show the register's designation instead; in test
// run a value the server does not hold as valid shows as "**".
//
// Font and colour messages as the Text kind: GetFont and SetFont carry a TLogFont pointer in
// lParam; GetTextColor answers the colour word, SetTextColor takes it in wParam.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/input/TInputFields.h"

#include <QString>

class QLineEdit;

class TInputField : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 338;
    static constexpr int insertCommand = 312;
    static constexpr std::uint32_t flagDoubleFollows = 0x01;
    static constexpr std::uint32_t flagNoDesignation = 0x04;
    static constexpr std::uint32_t flagNoType = 0x08;
    static constexpr std::uint32_t flagNoComment = 0x10;
    static constexpr std::uint32_t flagPassword = 0x20;
    static constexpr std::uint32_t flagNumberFollows = 0x40;
    static constexpr std::uint32_t flagDatablockHigh = 0x80;
    static constexpr std::int32_t noValue = 0x7FFFFFFF;
    // Shown in test run while the server holds no valid value for the register.
    static constexpr const char* notValidText = "**";
    // Window styles of the edit control as stored.
    static constexpr std::uint32_t styleChild = 0x40000000;
    static constexpr std::uint32_t styleVisible = 0x10000000;
    static constexpr std::uint32_t styleClipSiblings = 0x04000000;
    static constexpr std::uint32_t styleBorder = 0x00800000;
    static constexpr std::uint32_t styleGroup = 0x00020000;
    static constexpr std::uint32_t styleTabStop = 0x00010000;
    static constexpr std::uint32_t styleRightAligned = 0x00000002;
    static constexpr std::uint32_t exStyleClientEdge = 0x00000200;

    // A new Input field named "input", 100 x 50 pixels at x, y of the page.
    TInputField(TPanelPage* page, int x, int y);
    TInputField(TPanelStream& stream, TPanelPage* page);

    static void registerKind();

    const TInputFields& fields() const { return fields_; }
    // Takes every field, gives the box its font and repaints; the geometry stays.
    void setFields(const TInputFields& fields);
    TPhysScaling* phys() const { return phys_.get(); }
    void setPhys(std::unique_ptr<TPhysScaling> phys) { phys_ = std::move(phys); }
    void setFont(const TLogFont& font);

    QString text() const { return text_; }
    std::int32_t lastValue() const { return lastValue_; }
    QLineEdit* box() const { return box_; }
    int width() const { return fields_.doubleRegister ? 32 : 16; }

    // Sizes the window to the format's sample text in the box's font.
    void fitToSample();
    // Forgets the shown value, so the next cycle renders again.
    void forceRender();

    // The change-value dialog's lines and entry text.
    QString designationLine() const;
    QString typeLine() const;
    QString entryText() const;
    bool entryAllowed() const;
    // A typed entry as it would be written, or why it is refused.
    TValueFormat::Entry checkEntry(const QString& typed) const;
    // Writes an accepted entry to the register (run time); a failure is told when it comes.
    // done runs once with the outcome unless nothing could be written (no server).
    // False when nothing could be written (refused entry, no server): done does not run.
    bool writeEntry(const TValueFormat::Entry& entry, WriteDone done = {},
                    WriteReport report = WriteReport::operatorAction);
    // The change-value dialog as a click in test run opens it.
    void runChangeValueDialog();

    bool canResizeByHandle() const override;
    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    int scriptPropertyRead(int code) override;

protected:
    TInputField(TPanelStream& stream, TPanelPage* page, std::uint32_t ownFlags);

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintObject(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    explicit TInputField(TPanelPage* page);
    void setUp();
    void layoutBox();
    void showText(const QString& text);

    TInputFields fields_;
    std::unique_ptr<TPhysScaling> phys_;
    QLineEdit* box_ = nullptr;
    QString text_ = QStringLiteral("0");
    std::int32_t lastValue_ = noValue;
    bool forceRender_ = true;
    bool showingDesignation_ = false;
};
