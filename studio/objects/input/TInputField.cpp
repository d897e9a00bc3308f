/*
 * Puts a PLC register's value on a panel page as text, stores and loads the object, and lets the
 * operator write a new value. registerPolling names the address to the server; scriptCycle then
 * asks whether the value is valid, reads it and passes it through TValueFormat::render to
 * showText. The text is rebuilt when the value changes or forceRender_ is set, so code that alters
 * how a value looks has to force a render. Field changes go through setFields, which keeps the
 * kind byte, the box font and the layout in step.
 */
#include "studio/objects/input/TInputField.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TFontMapping.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TVariableFlags.h"
#include "studio/objects/input/TEditWndDlg.h"
#include "studio/objects/input/TInputSnapshot.h"
#include "studio/objects/input/TInputValueDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <span>
#include <tuple>

namespace {


void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    const auto& input = static_cast<const TInputField&>(object);
    const TInputFields& f = input.fields();
    out.emplace_back("variable", TVariableFlags::describe(f.area, f.datablock, f.reg, f.doubleRegister));
    out.emplace_back("format", std::to_string(f.format));
    out.emplace_back("font", TPageDump::quote(f.font.faceName) + " " + std::to_string(f.font.height));
    out.emplace_back("3D effect", f.effect3D ? "1" : "0");
    out.emplace_back("fit", f.fit ? "1" : "0");
    out.emplace_back("password", f.password ? "1" : "0");
    out.emplace_back("show", std::string(f.showDesignation ? "designation " : "") +
                                 (f.showType ? "type " : "") + (f.showComment ? "comment" : ""));
    out.emplace_back("number format", std::to_string(f.number.floatKind) + " " +
                                          std::to_string(f.number.precision) + " " +
                                          std::to_string(f.number.hexFlags));
    if (const TPhysScaling* phys = input.phys())
        out.emplace_back("PHYS", std::to_string(phys->minimum) + " " + std::to_string(phys->maximum) +
                                     " " + std::to_string(phys->decimals) + " " +
                                     TPageDump::quote(phys->unit));
}


}  // namespace

TInputField::TInputField(TPanelPage* page) : TPanelObject(page)
{
    setUp();
}

TInputField::TInputField(TPanelPage* page, int x, int y) : TPanelObject(page, "input", x, y, 100, 50)
{
    phys_ = std::make_unique<TPhysScaling>();
    TWindowRecord window = windowAttributes();
    window.style = styleChild | styleVisible | styleClipSiblings | styleBorder | styleGroup;
    window.exStyle = exStyleClientEdge;
    setWindowAttributes(window);
    setUp();
}

// The flags word stands before the base record, so it is read as an argument here, before the
// delegated constructor lets TPanelObject read its part.
TInputField::TInputField(TPanelStream& stream, TPanelPage* page)
    : TInputField(stream, page, stream.readU32())
{
}

TInputField::TInputField(TPanelStream& s, TPanelPage* page, std::uint32_t flags) : TPanelObject(s, page)
{
    setUp();
    TInputFields f;
    // These three flags are stored negated: a clear bit shows the line, so a flags word of 0 shows
    // designation, type and comment.
    f.showDesignation = !(flags & flagNoDesignation);
    f.showType = !(flags & flagNoType);
    f.showComment = !(flags & flagNoComment);
    f.password = (flags & flagPassword) != 0;
    f.area = TVariableFlags::area(flags);
    // The datablock is put together from the flags word and the kind byte, which belongs to the
    // base object and is there by now.
    f.datablock = TVariableFlags::datablock(flags, flagDatablockHigh, kindByte());
    f.reg = s.readU16();
    f.format = s.readU16();
    f.effect3D = s.readU8() != 0;
    f.font = s.readLogFont();
    f.textColour = s.readColour();
    f.reservedA = s.readU16();
    f.reservedB = s.readU16();
    std::unique_ptr<TPhysScaling> phys = TPhysScaling::readEntry(s);
    f.fit = s.readU8() != 0;
    if (flags & flagDoubleFollows)
        f.doubleRegister = s.readU8() != 0;
    if (flags & flagNumberFollows)
        f.number = TNumberFormat::read(s);
    // After a failed read the field keeps its default fields and has no PHYS record: what was read
    // so far went into locals.
    if (!s.good())
        return;
    phys_ = std::move(phys);
    TWindowRecord window = windowAttributes();
    window.style = (window.style & ~styleTabStop) | styleRightAligned;
    setWindowAttributes(window);
    setFields(f);
}

void TInputField::setUp()
{
    // The parent link makes Qt delete the box with the field, so box_ is a plain pointer.
    box_ = new QLineEdit(this);
    box_->setReadOnly(true);
    box_->setFrame(false);
    box_->setFocusPolicy(Qt::NoFocus);
    // The box never sees the mouse: clicks select in the designer and open the dialog at run time.
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    box_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box_->setText(text_);
    box_->show();
    layoutBox();
}

void TInputField::registerKind()
{
    TKindRegistry::instance().add<TInputField>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint at) -> TPanelObject* {
        auto* input = new TInputField(p, at.x(), at.y());
        // Fit is on by default, so setFont also resizes the new object from 100 x 50 to the sample
        // of an unsigned 16-bit value, " 00000", in the page's font.
        input->setFont(p->defaultFont());
        return input;
    });
}

void TInputField::writeRecord(TPanelStream& s) const
{
    const TInputFields& f = fields_;
    // Both optional parts are written below without a condition, so their flags are set without
    // one too. The order of the writes has to match the reads in the stream constructor, or values
    // come back in the wrong fields.
    s.writeU32(flagDoubleFollows | flagNumberFollows | (f.showDesignation ? 0 : flagNoDesignation) |
               (f.showType ? 0 : flagNoType) | (f.showComment ? 0 : flagNoComment) |
               (f.password ? flagPassword : 0) |
               TVariableFlags::pack(f.area, f.datablock, flagDatablockHigh));
    TPanelObject::writeRecord(s);
    s.writeU16(f.reg);
    s.writeU16(f.format);
    s.writeU8(f.effect3D ? 1 : 0);
    s.writeLogFont(f.font);
    s.writeColour(f.textColour);
    s.writeU16(f.reservedA);
    s.writeU16(f.reservedB);
    TPhysScaling::writeEntry(s, phys_.get());
    s.writeU8(f.fit ? 1 : 0);
    s.writeU8(f.doubleRegister ? 1 : 0);
    f.number.write(s);
}

void TInputField::setFields(const TInputFields& fields)
{
    // The limits are applied here for every caller: the datablock to 0 to 65535, the face name to
    // 31 characters, which with the terminator fill the 32 of a Windows LOGFONT. The kind byte
    // follows the clamped datablock, because loading needs it to rebuild the number. The shown
    // text is not rebuilt here; a new format needs forceRender as well.
    fields_ = fields;
    fields_.datablock = std::clamp(fields_.datablock, 0, 0xFFFF);
    fields_.font.faceName = fields_.font.faceName.substr(0, 31);
    setKindByte(TVariableFlags::kindByte(fields_.datablock));
    box_->setFont(TFontMapping::toQFont(fields_.font));
    layoutBox();
    update();
}

void TInputField::setFont(const TLogFont& font)
{
    TInputFields f = fields_;
    f.font = font;
    setFields(f);
    // Comes after setFields, because the sample is measured with the font the box has by then.
    if (fields_.fit)
        fitToSample();
}

void TInputField::fitToSample()
{
    const bool wide = fields_.doubleRegister;
    QString sample;
    switch (fields_.format) {
    case TValueFormat::unsignedInteger:
        sample = wide ? QStringLiteral(" 0000000000") : QStringLiteral(" 00000");
        break;
    case TValueFormat::signedInteger:
        sample = wide ? QStringLiteral(" -0000000000") : QStringLiteral(" -00000");
        break;
    case TValueFormat::phys:
        sample = (phys_ ? *phys_ : TPhysScaling()).sample();
        break;
    case TValueFormat::floatingPoint:
        sample = QStringLiteral(" -1.2345678E-99");
        break;
    case TValueFormat::hexadecimal:
        sample = wide ? QStringLiteral(" 0xFFFFFFFF") : QStringLiteral(" 0xFFFF");
        break;
    default:
        // Formats the dialog does not offer have no sample: the size stays.
        return;
    }
    const QFontMetrics metrics(box_->font());
    const QRect r = pageRect();
    // Adds a fifth to the measured text. Multiplying first keeps this right in whole numbers: 61
    // pixels give 732 / 10 = 73, whereas 12 / 10 on its own would be 1.
    setPageRect(QRect(r.x(), r.y(), metrics.horizontalAdvance(sample) * 12 / 10,
                      metrics.height() * 12 / 10));
}

void TInputField::forceRender()
{
    // Resetting lastValue_ is not enough: a double register can hold 0x7FFFFFFF itself, which
    // equals noValue and would count as unchanged. The flag covers that case.
    lastValue_ = noValue;
    forceRender_ = true;
}

void TInputField::showText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text.left(256);
    box_->setText(text_);
}

// --- operations

bool TInputField::canResizeByHandle() const
{
    return !fields_.fit;
}

TPanelObject* TInputField::clone(int dx, int dy, TPanelPage* page) const
{
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TInputField::makeSnapshot() const
{
    return std::make_unique<TInputSnapshot>(*this);
}

void TInputField::kindCommand(UINT, WPARAM, LPARAM) {}

int TInputField::openPropertiesDialog()
{
    TEditWndDlg dlg(*this, parentWidget());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // The register may hold the same value as before while its format changed; without this,
    // scriptCycle would find nothing to render.
    forceRender();
    if (fields_.fit)
        fitToSample();
    return 1;
}

const char* TInputField::kindName() const
{
    return "Input";
}

void TInputField::registerPolling(int channel, IDatabaseServer* server)
{
    if (channel < 0 || channel > 7 || channel != this->channel() || !server)
        return;
    // Width, address and device have to be the ones scriptCycle asks about, or its validity check
    // would concern a value that was not registered here.
    const TInputFields& f = fields_;
    if (f.doubleRegister)
        server->pollAddDoubleIntegerVariable(f.area, f.datablock, f.reg, deviceIdOverride());
    else
        server->pollAddIntegerVariable(f.area, f.datablock, f.reg, deviceIdOverride());
}

void TInputField::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    if (channel != this->channel())
        return;
    const TInputFields& f = fields_;
    TPanelPage* p = page();
    // In the designer the designation can take the place of the value. This path returns before
    // the server is read and before the script runs.
    if (p && p->showVariableDesignations() && !p->isProtected() && pageMode == TPanelPage::DesignerMode) {
        showingDesignation_ = true;
        // Register 100 shows as "R100" or, as a double register, as "[DR100]". Above 9999 a single
        // register loses its letter: 12000 shows as "12000".
        if (f.doubleRegister)
            showText(QString::asprintf("[DR%i]", f.reg));
        else
            showText(QString::asprintf(f.reg <= 9999 ? "R%i" : "%i", f.reg));
        return;
    }
    if (showingDesignation_) {
        // The box still holds the designation, and an unchanged value alone would not replace it.
        showingDesignation_ = false;
        forceRender_ = true;
    }
    // A value the server does not hold as polled is not shown as if it were the PLC's.
    if (server && f.area != PLC_AREA_CONST && f.area != PLC_AREA_OBJECTS) {
        CHAR valid = 0;
        if (f.doubleRegister)
            server->hasValidPolledInt32(f.area, f.datablock, f.reg, deviceIdOverride(), &valid);
        else
            server->hasValidPolledInt16(f.area, f.datablock, f.reg, deviceIdOverride(), &valid);
        if (!valid) {
            showText(QString::fromLatin1(notValidText));
            // lastValue_ keeps the old reading, so when the same value becomes valid again it
            // takes this flag to replace the "**".
            forceRender_ = true;
            runScript(pageMode);
            return;
        }
    }
    // Without a server a double register stays at 0; v.online below tells the renderer that there
    // was none.
    std::int32_t value = 0;
    if (f.doubleRegister) {
        if (server) {
            INT raw = 0;
            server->readDoubleRegister(f.area, f.datablock, f.reg, deviceIdOverride(), &raw);
            value = raw;
        }
    } else {
        value = readRegister(server, f.area, f.datablock, f.reg);
    }
    if (forceRender_ || value != lastValue_) {
        forceRender_ = false;
        lastValue_ = value;
        TValueFormat::Value v;
        v.raw = value;
        v.online = server != nullptr;
        v.format = f.format;
        v.phys = phys_.get();
        v.number = f.number;
        v.password = f.password;
        v.width = width();
        v.maxLength = TValueFormat::maxLength(width());
        showText(TValueFormat::render(v));
    }
    runScript(pageMode);
}

int TInputField::scriptPropertyRead(int code)
{
    if (code != keyword_intValue)
        return TPanelObject::scriptPropertyRead(code);
    // In the signed format a 16-bit reading above 32767 stands for a negative number: 65535 gives
    // 65535 - 65536 = -1. noValue is left out because it is above 32767 too and would come back as
    // 2147418111.
    if (!fields_.doubleRegister && fields_.format == TValueFormat::signedInteger && lastValue_ > 0x7FFF &&
        lastValue_ != noValue)
        return lastValue_ - 0x10000;
    return lastValue_;
}

// --- the change-value dialog

QString TInputField::designationLine() const
{
    if (!fields_.showDesignation)
        return {};
    if (fields_.area == PLC_AREA_CONST)
        return QString::asprintf("Const %d", fields_.reg);
    return QString::asprintf(fields_.doubleRegister ? "DR%d" : "R%d", fields_.reg);
}

QString TInputField::typeLine() const
{
    if (!fields_.showType)
        return {};
    // The format codes that have a name on the type line; 9, 10 and 13 have one only for a double
    // register. Other codes give "?".
    static constexpr std::uint16_t named32[] = {0, 1, 2, 6, 7, 9, 10, 11, 12, 13};
    static constexpr std::uint16_t named16[] = {0, 1, 2, 6, 7, 11, 12};
    const bool wide = fields_.doubleRegister;
    // The arrays differ in length and so in type; a span around both gives the conditional one
    // common type.
    const auto& named = wide ? std::span<const std::uint16_t>(named32) : std::span<const std::uint16_t>(named16);
    if (std::find(named.begin(), named.end(), fields_.format) == named.end())
        return QStringLiteral("?");
    return TValueFormat::formatName(fields_.format, width(), {}, 0);
}

QString TInputField::entryText() const
{
    TValueFormat::Value v;
    v.raw = lastValue_;
    v.online = true;
    v.format = fields_.format;
    v.phys = phys_.get();
    v.number = fields_.number;
    v.password = fields_.password;
    // Hexadecimal is offered for editing in its 16-bit form.
    v.width = fields_.format == TValueFormat::hexadecimal ? 16 : width();
    return TValueFormat::editText(v);
}

bool TInputField::entryAllowed() const
{
    // Decides both whether the dialog enables OK and whether checkEntry goes on. Hexadecimal is
    // missing from the list below, so such a value appears in the dialog but cannot be changed.
    if (fields_.area == PLC_AREA_CONST || fields_.area == PLC_AREA_OBJECTS)
        return false;
    switch (fields_.format) {
    case TValueFormat::unsignedInteger:
    case TValueFormat::signedInteger:
    case TValueFormat::phys:
    case TValueFormat::floatingPoint:
    case TValueFormat::unsignedFixed:
    case TValueFormat::signedFixed:
        return true;
    default:
        return false;
    }
}

TValueFormat::Entry TInputField::checkEntry(const QString& typed) const
{
    // Tested here as well as in the dialog, so a caller without the dialog gets the same refusal,
    // with a text to show.
    if (!entryAllowed())
        return {false, 0, false, QStringLiteral("The value of this object cannot be changed.")};
    // A PHYS value is one register, also in a double register.
    const int entryWidth = fields_.format == TValueFormat::phys ? 16 : width();
    return TValueFormat::entry(typed.left(80), fields_.format, entryWidth, fields_.number, phys_.get(), {},
                               nullptr);
}

bool TInputField::writeEntry(const TValueFormat::Entry& entry, WriteDone done, WriteReport report)
{
    // The entry decides first: a floating one goes out as floating whatever the register width.
    // Otherwise a double register gets 32 bits, unless its format is PHYS, and the rest 16.
    if (!entry.accepted)
        return false;
    const TInputFields& f = fields_;
    using Kind = TVariableWriter::Kind;
    // A PHYS value is one register, also in a double register.
    const Kind kind = entry.isFloat                                          ? Kind::floating
                      : f.doubleRegister && f.format != TValueFormat::phys ? Kind::int32
                                                                           : Kind::int16;
    // A 16-bit write carries the low word alone: -2 becomes 0xFFFE, which is 65534. The other
    // kinds pass entry.value as it is.
    return writeVariable(kind, f.area, f.datablock, f.reg, kind == Kind::int16 ? entry.value & 0xFFFF : entry.value,
                  report, std::move(done));
}

void TInputField::runChangeValueDialog()
{
    TInputValueDlg dlg(*this, parentWidget());
    if (dlg.exec() == QDialog::Accepted)
        writeEntry(dlg.entry());
}

// --- messages, mouse and painting

LRESULT TInputField::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    const TInputFields& f = fields_;
    switch (message) {
    case SetFont:
        if (lParam)
            setFont(*reinterpret_cast<const TLogFont*>(lParam));
        return 0;
    case SetTextColor: {
        TInputFields changed = f;
        changed.textColour = static_cast<std::uint32_t>(wParam);
        setFields(changed);
        return 0;
    }
    case GetFont:
        if (lParam)
            *reinterpret_cast<TLogFont*>(lParam) = f.font;
        return 0;
    case GetTextColor:
        if (lParam)
            *reinterpret_cast<std::uint32_t*>(lParam) = f.textColour;
        return f.textColour;
    case UsesChannel:
        return TVariableFlags::usesChannel(f.area, f.reg, channel(), int(wParam));
    case HasFixedSize:
        return f.fit ? 1 : 0;
    case UsesAreaOnChannel:
        if (f.area == PLC_AREA_REGISTER && f.reg > 64511)
            return 0;
        return TVariableFlags::usesAreaOnChannel(f.area, f.reg, channel(), int(wParam), int(lParam));
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

void TInputField::layoutBox()
{
    // A border, and with the 3D effect a sunken edge of two more pixels inside it.
    const int inset = fields_.effect3D ? 3 : 1;
    // With the 3D effect a 100 x 50 field leaves 94 x 44 for the box. Whatever changes the size or
    // the effect has to come through here, as setFields and resizeEvent do.
    box_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void TInputField::resizeEvent(QResizeEvent* event)
{
    layoutBox();
    TPanelObject::resizeEvent(event);
}

void TInputField::paintObject(QPainter& painter)
{
    // drawRect with a one-pixel pen reaches one pixel past the size it is given, so a 100 x 50
    // field draws 99 x 49 to keep its right and bottom lines visible.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawRect(r);
    if (!fields_.effect3D)
        return;
    const QRect outer = r.adjusted(1, 1, -1, -1), inner = r.adjusted(2, 2, -2, -2);
    // Dark lines at the top and left with light ones opposite make the box look sunken. The light
    // pair is drawn second and so takes the two corners it shares with the dark pair.
    for (const auto& [edge, dark, light] : {std::tuple{outer, QColor(160, 160, 160), QColor(255, 255, 255)},
                                            std::tuple{inner, QColor(105, 105, 105), QColor(227, 227, 227)}}) {
        painter.setPen(dark);
        painter.drawLine(edge.topLeft(), edge.topRight());
        painter.drawLine(edge.topLeft(), edge.bottomLeft());
        painter.setPen(light);
        painter.drawLine(edge.bottomLeft(), edge.bottomRight());
        painter.drawLine(edge.topRight(), edge.bottomRight());
    }
}

void TInputField::mousePressEvent(QMouseEvent* event)
{
    // Accepting the left press outside the designer makes Qt send the release to this widget too,
    // and the release opens the dialog.
    if (event->button() != Qt::LeftButton || pageMode() == TPanelPage::DesignerMode)
        TPanelObject::mousePressEvent(event);
    else
        event->accept();
}

void TInputField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pageMode() == TPanelPage::DesignerMode) {
        TPanelObject::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    runChangeValueDialog();
}
