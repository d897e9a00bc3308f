#pragma once
// A drawn bar whose filled part follows a PLC variable between a minimum and a maximum,
// horizontal or vertical, in two colours; it tells scripts and other objects about underflow
// and overflow.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/bar/TBarFields.h"

class TBarIndicator : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 318;
    static constexpr int insertCommand = 316;
    static constexpr std::uint32_t flagTransparent = 0x1;
    static constexpr std::uint32_t flag4to20 = 0x2;
    static constexpr std::uint32_t flagDatablockHigh = 0x4;
    static constexpr int fullLevel = 1024;
    static constexpr int flagsRegister = 16;  // register for other objects: bit 0 under, 1 over

    // A new bar named "barIndicator", 257 x 9 pixels at x, y of the page.
    TBarIndicator(TPanelPage* page, int x, int y);
    TBarIndicator(TPanelStream& stream, TPanelPage* page);

    static void registerKind();

    const TBarFields& fields() const { return fields_; }
    // Takes every field and repaints; the geometry stays.
    void setFields(const TBarFields& fields);

    // Derived from the script text.
    bool byteOverride() const { return hasTypeOverrideByte(); }
    bool changeSign() const;

    // Filled part in 1/1024 of the bar; -1 before the first refresh.
    int fillLevel() const { return level_; }
    // False while the server holds no valid value for the variable.
    bool showsValidValue() const { return valid_; }
    std::int32_t lastValue() const { return lastValue_; }
    bool underflow() const;
    bool overflow() const;

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    bool namedFlag(const std::string& name) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    int readValueAsBoolean(int k) override;
    int readValueAsInteger(int k) override;
    int scriptPropertyRead(int code) override;
    int scriptPropertyWrite(int code, int value) override;

protected:
    explicit TBarIndicator(TPanelPage* page);
    TBarIndicator(TPanelStream& stream, TPanelPage* page, std::uint32_t ownFlags);

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintObject(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int levelOf(IDatabaseServer* server);
    bool hasValidValue(IDatabaseServer* server) const;
    void showLevel(int level);

    TBarFields fields_;
    int level_ = -1;
    std::int32_t lastValue_ = 0;
    bool valid_ = true;
};
