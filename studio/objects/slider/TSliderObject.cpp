/*
 * Ties a trackbar to one PLC variable in both directions. scriptCycle reads the variable and moves
 * the thumb, while thumbMoving and dragEnded turn the operator's moves into writes. The two
 * directions meet in shared state: dragging_ stops the refresh during a drag, holdOff_ delays it
 * after a return to zero, and snapBack_ forces it when the thumb shows something the variable does
 * not hold. setUp creates the trackbar, so it has to run before setFields, which sets the range.
 * The stream constructors and writeRecord handle the same record in the same order.
 */
#include "studio/objects/slider/TSliderObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TVariableFlags.h"
#include "studio/objects/slider/TSliderBarWndDlg.h"
#include "studio/objects/slider/TSliderSnapshot.h"
#include "studio/script/TScriptSymbol.h"

#include <QMouseEvent>
#include <QSlider>

namespace {

constexpr std::uint32_t reservedWord = 0x80000000;

// A plain cast of the reserved word would give -2147483648, and negating that as a dead zone in
// thumbMoving would overflow. So 0x80000000 reads as 0, while 5 stays 5.
std::int32_t orZero(std::uint32_t stored)
{
    return stored == reservedWord ? 0 : std::int32_t(stored);
}

// The cast below is unchecked, so this may only be registered for TSliderObject.
void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    const TSliderFields& f = static_cast<const TSliderObject&>(object).fields();
    out.emplace_back("variable", TVariableFlags::describe(f.area, f.datablock, f.address, f.is32Bit));
    out.emplace_back("format", std::to_string(f.format));
    out.emplace_back("range", std::to_string(f.minimum) + " " + std::to_string(f.maximum));
    out.emplace_back("dead zone", std::to_string(f.deadZone));
    out.emplace_back("update immediately", f.updateImmediately ? "1" : "0");
    out.emplace_back("return to zero", f.returnToZero ? "1" : "0");
}

}  // namespace

TSliderObject::TSliderObject(TPanelPage* page) : TPanelObject(page)
{
    setUp();
}

TSliderObject::TSliderObject(TPanelPage* page, int x, int y)
    : TPanelObject(page, "slider", x, y, 257, 31)
{
    TWindowRecord window = windowAttributes();
    window.style |= styleNoTicks;
    setWindowAttributes(window);
    setUp();
}

TSliderObject::TSliderObject(TPanelStream& stream, TPanelPage* page)
    : TSliderObject(stream, page, stream.readU32())
{
}

TSliderObject::TSliderObject(TPanelStream& s, TPanelPage* page, std::uint32_t flags)
    : TPanelObject(s, page)
{
    // The trackbar must exist before setFields below sets its range.
    setUp();
    TSliderFields f;
    f.updateImmediately = (flags & flagUpdateImmediately) != 0;
    f.returnToZero = (flags & flagReturnToZero) != 0;
    f.area = TVariableFlags::area(flags);
    // The data block number comes from the flags word together with the kind byte, so the base
    // record has to be read by now.
    f.datablock = TVariableFlags::datablock(flags, flagDatablockHigh, kindByte());
    f.address = std::int32_t(s.readU32());
    f.minimum = std::int32_t(s.readU32());
    f.maximum = std::int32_t(s.readU32());
    f.format = orZero(s.readU32());
    f.deadZone = orZero(s.readU32());
    // Skips the 15 words (60 bytes) that writeRecord fills with reservedWord; with another count
    // is32Bit would be read from the wrong place.
    for (int i = 0; i < 15; ++i)
        s.readU32();
    f.is32Bit = s.readU8() != 0;
    for (int i = 0; i < 19; ++i)
        s.readU8();
    // After a failed read the defaults stay, so a half-read record never reaches the fields or the
    // trackbar.
    if (s.good())
        setFields(f);
}

void TSliderObject::setUp()
{
    trackbar_ = new QSlider(Qt::Horizontal, this);
    trackbar_->setTickPosition(QSlider::NoTicks);
    trackbar_->setGeometry(rect());
    trackbar_->setRange(fields_.minimum, fields_.maximum);
    trackbar_->setValue(0);
    trackbar_->setFocusPolicy(Qt::ClickFocus);
    trackbar_->show();
    connect(trackbar_, &QSlider::sliderMoved, this, [this] { thumbMoving(); });
    connect(trackbar_, &QSlider::sliderReleased, this, [this] { dragEnded(); });
    // A click beside the thumb or a key moves it without a drag; the move ends there too.
    connect(trackbar_, &QSlider::actionTriggered, this, [this](int action) {
        // Dragging is reported by the two signals above. For other actions the signal comes before
        // the slider takes the new position as its value, so the call is queued and dragEnded runs
        // once the slider has finished.
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QMetaObject::invokeMethod(this, [this] { dragEnded(); }, Qt::QueuedConnection);
    });
    if (page())
        connect(page(), &TPanelPage::modeChanged, this, [this] { followMode(); });
    // No mode change is signalled for the mode the page is already in, so it is applied once here.
    followMode();
}

void TSliderObject::followMode()
{
    const bool designer = !isRunning();
    // In the designer the object takes the mouse itself, so it can be selected and moved.
    trackbar_->setAttribute(Qt::WA_TransparentForMouseEvents, designer);
    // scriptCycle may have disabled the trackbar in test run for want of a valid poll; in the
    // designer nothing else would enable it again.
    if (designer)
        trackbar_->setEnabled(true);
    if (page())
        page()->applyControlColors(trackbar_, TPanelPage::ControlClass::Trackbar);
    // A drag or hold-off left from the previous mode would keep scriptCycle from refreshing the
    // thumb.
    dragging_ = false;
    holdOff_ = 0;
}

void TSliderObject::registerKind()
{
    TKindRegistry::instance().add<TSliderObject>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint at) -> TPanelObject* {
        return new TSliderObject(p, at.x(), at.y());
    });
}

// The order is flags, base record, five value words, 15 filler words, the 32-bit byte and 19
// filler bytes. The stream constructor relies on exactly this layout, so a change here needs the
// same change there.
void TSliderObject::writeRecord(TPanelStream& s) const
{
    const TSliderFields& f = fields_;
    s.writeU32((f.updateImmediately ? flagUpdateImmediately : 0) |
               (f.returnToZero ? flagReturnToZero : 0) |
               TVariableFlags::pack(f.area, f.datablock, flagDatablockHigh));
    TPanelObject::writeRecord(s);
    s.writeU32(std::uint32_t(f.address));
    s.writeU32(std::uint32_t(f.minimum));
    s.writeU32(std::uint32_t(f.maximum));
    s.writeU32(std::uint32_t(f.format));
    s.writeU32(std::uint32_t(f.deadZone));
    for (int i = 0; i < 15; ++i)
        s.writeU32(reservedWord);
    s.writeU8(f.is32Bit ? 1 : 0);
    for (int i = 0; i < 19; ++i)
        s.writeU8(i < 9 ? 0 : 1);
}

void TSliderObject::setFields(const TSliderFields& fields)
{
    fields_ = fields;
    // Limited before the kind byte is derived from it, so that both describe the same block; 70000
    // becomes 65535.
    fields_.datablock = std::clamp(fields_.datablock, 0, 0xFFFF);
    setKindByte(TVariableFlags::kindByte(fields_.datablock));
    // Qt moves the current value into the new range if it lies outside.
    trackbar_->setRange(fields_.minimum, fields_.maximum);
    update();
}

// --- operations

TPanelObject* TSliderObject::clone(int dx, int dy, TPanelPage* page) const
{
    // Copying goes through the snapshot, so a clone carries just what a snapshot carries.
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TSliderObject::makeSnapshot() const
{
    return std::make_unique<TSliderSnapshot>(*this);
}

void TSliderObject::kindCommand(UINT, WPARAM, LPARAM) {}

int TSliderObject::openPropertiesDialog()
{
    TSliderBarWndDlg dlg(*this, parentWidget());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    trackbar_->setRange(fields_.minimum, fields_.maximum);
    return 1;
}

const char* TSliderObject::kindName() const
{
    return "Slider";
}

// Registers nothing for another channel, without a server or when the variable has no address. The
// choice between byte and integer has to match the one in scriptCycle, which asks for the validity
// of the same polled variable.
void TSliderObject::registerPolling(int channel, IDatabaseServer* server)
{
    if (channel != this->channel() || !server || !TVariableFlags::hasAddress(fields_.address))
        return;
    if (byteOverride())
        server->pollAddByteVariable(fields_.area, fields_.datablock, fields_.address);
    else
        server->pollAddIntegerVariable(fields_.area, fields_.datablock, fields_.address,
                                       deviceIdOverride());
}

int TSliderObject::completedPolls(IDatabaseServer* server)
{
    return readRegister(server, PLC_AREA_SYSTEM, 0, completedPollsRegister);
}

void TSliderObject::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    // During a drag the whole cycle is skipped, the object's script included.
    if (channel != this->channel() || dragging_)
        return;
    const TSliderFields& f = fields_;
    const bool byte = byteOverride();
    // Stays 0 without a server, which disables the trackbar in test run.
    CHAR valid = 0;
    if (server) {
        if (byte)
            server->hasValidPolledByte(f.area, f.datablock, f.address, &valid);
        else
            server->hasValidPolledInt16(f.area, f.datablock, f.address, deviceIdOverride(), &valid);
    }
    if (holdOff_ > 0) {
        // The 16-bit cast keeps the difference right when the counter wraps: released at 65535 and
        // now at 1 gives 2. From then on each cycle takes one off holdOff_, and the thumb is
        // refreshed in the cycle after it reaches 0.
        if (std::uint16_t(completedPolls(server) - pollsAtRelease_) >= 2)
            --holdOff_;
        return;
    }
    // In the designer the slider stays as drawn, so it can be seen and selected.
    if (TPanelPage::isRunning(pageMode))
        trackbar_->setEnabled(valid != 0);
    const std::int32_t value = byte ? readByte(server, f.area, f.datablock, f.address)
                                    : readRegister(server, f.area, f.datablock, f.address);
    // An unchanged value leaves the thumb alone. snapBack_ covers the case where the operator
    // moved the thumb but the variable kept its value.
    if (value != lastValue_ || snapBack_) {
        lastValue_ = value;
        snapBack_ = false;
        int position = value;
        // Format 1 reads the raw value as two's complement: byte 255 becomes -1 and 128 becomes
        // -128, word 65526 becomes -10. lastValue_ keeps the raw value, so the comparison above
        // works on what was read.
        if (f.format == 1) {
            if (byte && position > 127)
                position -= 256;
            else if (!byte && position > 32767)
                position -= 65536;
        }
        // Qt limits the position to the range, so 250 on a range of 0 to 100 shows as 100.
        // valueChanged is not connected, so this writes nothing back while the thumb is not held.
        trackbar_->setValue(position);
    }
    // Runs after the refresh, so a script reading the value gets the one from this cycle.
    runScript(pageMode);
}

bool TSliderObject::fitsVariable(int pos) const
{
    // Only format 1 is signed; every other format value counts as unsigned.
    return TValueFormat::fitsInteger(pos, fields_.format == 1 ? TValueFormat::signedInteger
                                                             : TValueFormat::unsignedInteger,
                                     byteOverride() ? 8 : 16);
}

bool TSliderObject::write(int pos, WriteReport report, WriteDone done)
{
    // The mask turns -1 into 255, which scriptCycle converts back to -1. Callers check
    // fitsVariable first, since 300 would otherwise be written as 44.
    if (byteOverride())
        return writeByte(pos & 0xFF, fields_.area, fields_.datablock, fields_.address, report, std::move(done));
    return writeRegister(pos, fields_.area, fields_.datablock, fields_.address, report, std::move(done));
}

void TSliderObject::thumbMoving()
{
    if (!isRunning())
        return;
    int pos = trackbar_->sliderPosition();
    if (fields_.area == PLC_AREA_CONST) {
        // The next refresh puts the thumb back on the constant. A flag rather than a changed
        // last value: several notifications in a row must not cancel each other out.
        snapBack_ = true;
        return;
    }
    const int d = fields_.deadZone;
    // With a dead zone of 5, positions -4 to 4 are written as 0, while -5 and 5 pass unchanged.
    // Only the written value changes, not the thumb.
    if (d != 0 && -d < pos && pos < d)
        pos = 0;
    // Local and System variables are written on every move, others only with the update
    // immediately option. A position that does not fit is passed over without a message during the
    // drag.
    if ((fields_.area == PLC_AREA_LOCAL || fields_.area == PLC_AREA_SYSTEM || fields_.updateImmediately) &&
        fitsVariable(pos)) {
        // Writes while dragging are silent, and only the newest position waits for the PLC; a
        // failed one leaves the last value as it was.
        const bool keep = !byteOverride();
        // pos is captured by value because the thumb may have moved on when the result arrives.
        // Taking it as the last value keeps scriptCycle from treating the same number, read back,
        // as a change.
        write(pos, WriteReport::silent, [this, pos, keep](const TVariableWriter::Result& result) {
            if (result.status == TVariableWriter::Status::written && keep)
                lastValue_ = pos;
        });
    }
    dragging_ = true;
}

void TSliderObject::dragEnded()
{
    if (!isRunning())
        return;
    int pos = trackbar_->sliderPosition();
    // Cleared ahead of the returns below, so the refresh resumes whether or not anything is
    // written.
    dragging_ = false;
    if (fields_.area == PLC_AREA_CONST) {
        snapBack_ = true;
        return;
    }
    // The zero is also what gets written below, in place of the position the operator released at.
    if (fields_.returnToZero) {
        pos = 0;
        trackbar_->setValue(0);
        if (IDatabaseServer* server = serverOfMyChannel()) {
            holdOff_ = 2;
            // Counted before the write is handed over, so scriptCycle measures the polls completed
            // since the release.
            pollsAtRelease_ = std::uint16_t(completedPolls(server));
        }
    }
    // Whatever is not written, the thumb goes back to the value the PLC holds rather than
    // showing a position the PLC never took.
    const int width = byteOverride() ? 8 : 16;
    if (!fitsVariable(pos)) {
        // Set before the message box, so a cycle that runs while the box is open can already put
        // the thumb back.
        snapBack_ = true;
        const QString variable = variableDesignation(fields_.area, fields_.datablock, width, fields_.address);
        const QString takes = TValueFormat::acceptedText(
            fields_.format == 1 ? TValueFormat::signedInteger : TValueFormat::unsignedInteger, width, {}, nullptr, {});
        TInteraction::current().messageBox(
            this,
            QStringLiteral("'%1' cannot write %2 to %3, which takes %4.")
                .arg(QString::fromLatin1(name().c_str()), QString::number(pos), variable, takes),
            QString::fromLatin1(TInteraction::programName), MB_OK | MB_ICONSTOP);
        return;
    }
    const bool handed = write(pos, WriteReport::operatorAction, [this](const TVariableWriter::Result& result) {
        if (result.status == TVariableWriter::Status::failed)
            snapBack_ = true;
    });
    // Another object refuses at once, with nothing to tell but a beep.
    if (!handed) {
        if (fields_.area == PLC_AREA_OBJECTS && !byteOverride())
            TInteraction::current().beep();
        // The variable still equals lastValue_, so without the flag the thumb would stay at the
        // refused position.
        snapBack_ = true;
    }
}

int TSliderObject::scriptPropertyRead(int code)
{
    // Only the value: the page's first scan and pulse are not a slider's to answer.
    return code == keyword_intValue ? lastValue_ : 0;
}

int TSliderObject::scriptPropertyWrite(int code, int value)
{
    TPanelObject::scriptPropertyWrite(code, value);
    return 0;
}

// --- messages, mouse and geometry

LRESULT TSliderObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case UsesChannel:
        return TVariableFlags::usesChannel(fields_.area, fields_.address, channel(), int(wParam));
    case UsesAreaOnChannel:
        return TVariableFlags::usesAreaOnChannel(fields_.area, fields_.address, channel(),
                                                 int(wParam), int(lParam));
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

void TSliderObject::resizeEvent(QResizeEvent* event)
{
    // The trackbar is in no layout, so it has to be resized by hand to fill the object.
    trackbar_->setGeometry(rect());
    TPanelObject::resizeEvent(event);
}

void TSliderObject::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepted here so that neither the base class nor the parent widget acts on the double click.
    event->accept();
}
