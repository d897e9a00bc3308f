/*
 * Shows a text computed from the clock, with the derived kind supplying the wording, the sample,
 * the dialog variant and the factory. Run-time ticks and kindOperation both lead to updateText.
 * Measuring uses the fixed sample, so the size does not shift with the digits shown.
 */
#include "studio/objects/text/TClockObject.h"

#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/text/TTextSnapshot.h"

TClockObject::TClockObject(TPanelPage* page) : TTextObject(page) {}

TClockObject::TClockObject(TPanelPage* page, const std::string& name, int x, int y)
    : TTextObject(page, x, y)
{
    setName(name);
}

TClockObject::TClockObject(TPanelStream& stream, TPanelPage* page) : TTextObject(page)
{
    stream.readU32();  // own flags, always 0
    readTextRecord(stream);
}

void TClockObject::updateText()
{
    const std::string text = clockText(now());
    // Ticks that leave the text the same cause no repaint.
    if (text != fields_.text)
        setText(text);
}

std::string TClockObject::fitSample() const
{
    return sample();
}

// The text passed in is ignored in favour of the sample.
void TClockObject::fitToText(const std::string&, int mode)
{
    TTextObject::fitToText(sample(), mode);
}

TPanelObject* TClockObject::clone(int dx, int dy, TPanelPage* page) const
{
    // The factory creates the derived kind, which this class cannot name itself.
    TTextObject* copy = factory()(page);
    copyInto(*copy, dx, dy);
    return copy;
}

std::unique_ptr<TObjectSnapshot> TClockObject::makeSnapshot() const
{
    return std::make_unique<TTextSnapshot>(*this, factory());
}

int TClockObject::openPropertiesDialog()
{
    return runPropertiesDialog(dialogVariant());
}

void TClockObject::writeRecord(TPanelStream& stream) const
{
    stream.writeU32(0);
    writeTextRecord(stream);
}

void TClockObject::kindOperation(WPARAM, LPARAM)
{
    updateText();
}

LRESULT TClockObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TWindowMessage::RunTimeTick) {
        updateText();
        return 0;
    }
    return TTextObject::windowMessage(message, wParam, lParam);
}
