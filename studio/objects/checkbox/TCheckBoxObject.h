#pragma once
// A check box whose mark shows one PLC bit, optionally inverted; a click at run time writes the
// inverse of the bit as last read.
#include "studio/objects/checkbox/TButtonControlObject.h"
#include "studio/objects/checkbox/TCheckBoxFields.h"

class TCheckBoxObject : public TButtonControlObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 320;
    static constexpr int insertCommand = 319;
    static constexpr std::uint32_t flagInvert = 0x100;
    static constexpr std::uint32_t flagHighDatablock = 0x200;
    // The plain check box: no automatic check.
    static constexpr std::uint32_t windowStyle = controlStyle | 0x2;

    // A new Check box named "checkbox", 101 x 51 pixels at x, y of the page.
    TCheckBoxObject(TPanelPage* page, int x, int y);
    TCheckBoxObject(TPanelStream& stream, TPanelPage* page);

    // Adds the kind to the page file's registry and its Insert command.
    static void registerKind();

    TCheckBoxFields fields() const;
    void setFields(const TCheckBoxFields& fields);
    int variableAddress() const override { return bitAddress_; }
    bool lastReadState() const { return lastRead_; }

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
    TCheckBoxObject(TPanelStream& stream, TPanelPage* page, std::uint32_t flags);

    int bitAddress_ = -1;
    bool invert_ = false;
    bool lastRead_ = false;
};
