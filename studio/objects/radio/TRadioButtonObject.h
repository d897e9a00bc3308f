#pragma once
// A radio button that stands for one value of a 16-bit register (or a byte with the byte type
// override): checked while the variable holds that value; a click at run time writes it. Buttons
// on the same variable form a selector through the variable alone.
#include "studio/objects/checkbox/TButtonControlObject.h"
#include "studio/objects/radio/TRadioButtonFields.h"

class TRadioButtonObject : public TButtonControlObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 321;
    static constexpr int insertCommand = 320;
    static constexpr std::uint32_t flagHighDatablock = 0x1;
    // The plain radio button: no automatic check.
    static constexpr std::uint32_t windowStyle = controlStyle | 0x4;
    // The value an invalid variable reads as.
    static constexpr int noValue = 65535;

    // A new Radio button named and captioned "radiobutton", 121 x 51 pixels at x, y of the page.
    TRadioButtonObject(TPanelPage* page, int x, int y);
    TRadioButtonObject(TPanelStream& stream, TPanelPage* page);

    // Adds the kind to the page file's registry and its Insert command.
    static void registerKind();

    TRadioButtonFields fields() const;
    void setFields(const TRadioButtonFields& fields);
    int variableAddress() const override { return extra_.address; }

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    int scriptPropertyRead(int code) override;

protected:
    void clickAction() override;

private:
    TRadioButtonObject(TPanelStream& stream, TPanelPage* page, std::uint32_t flags);

    TRadioButtonFields extra_;  // address, value and the reserved fields
};
