#pragma once
// The common part of Date and Time: a text computed from the clock on set-up and on every
// run-time tick, sized to a fixed sample, stored as an own flags word and the Text record.
#include "studio/objects/text/TTextObject.h"
#include "studio/objects/text/TTextSnapshot.h"

class TClockObject : public TTextObject {
    Q_OBJECT
public:
    // Recomputes the text; repaints when it changed.
    void updateText();

    std::string fitSample() const override;
    void fitToText(const std::string& text, int mode) override;
    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    void kindOperation(WPARAM wParam, LPARAM lParam) override;

protected:
    TClockObject(TPanelPage* page, const std::string& name, int x, int y);
    TClockObject(TPanelStream& stream, TPanelPage* page);
    explicit TClockObject(TPanelPage* page);

    virtual std::string clockText(const QDateTime& now) = 0;
    virtual const char* sample() const = 0;
    virtual int dialogVariant() const = 0;
    // Builds an empty object of the kind; it outlives this object (undo rebuilds from it).
    virtual TTextSnapshot::Factory factory() const = 0;

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
