/*
 * Draws a line of text on a page, stores it, and opens its web link when clicked in test run. It
 * also carries the shared behaviour of Date and Time, which reach it through virtual methods such
 * as fitSample. Nearly everything works on fields_: the record methods load and save it, the
 * dialog and the messages change it, and painting and fitting read it. Fitting measures with
 * paintFont, so a new font has to be stored before fitToText is called. Sizing is a separate step
 * from changing fields, and setFields and setText only repaint.
 */
#include "studio/objects/text/TTextObject.h"

#include "studio/document/TColor.h"
#include "studio/document/TFontMapping.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/date/TDateObject.h"
#include "studio/objects/text/TTextSnapshot.h"
#include "studio/objects/text/TTextWndDlg.h"
#include "studio/objects/time/TTimeObject.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// A static inside the function is created on first use, so it is ready however early setClock or
// now is called. While it is empty, now uses the system clock.
std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The system's stock light grey brush.
const QColor lightGrey(192, 192, 192);

std::string cut(const std::string& text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

// Serves Text, Date and Time alike, since the cast goes to their common base and reads only the
// shared fields.
void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    const TTextFields& f = static_cast<const TTextObject&>(object).fields();
    out.emplace_back("text", TPageDump::quote(f.text));
    out.emplace_back("alignment", std::to_string(f.alignment));
    out.emplace_back("fit", f.fit ? "1" : "0");
    out.emplace_back("font", TPageDump::quote(f.font.faceName) + " " + std::to_string(f.font.height));
    out.emplace_back("text colour", QString::asprintf("0x%06X", f.textColour).toStdString());
    out.emplace_back("transparent", f.transparent ? "1" : "0");
    out.emplace_back("link", f.link ? "1" : "0");
    // The record holds target and colour only while the link is on, so they are listed only then.
    if (f.link) {
        out.emplace_back("link target", TPageDump::quote(f.linkTarget));
        out.emplace_back("link colour", QString::asprintf("0x%06X", f.linkColour).toStdString());
    }
}

}  // namespace

TTextObject::TTextObject(TPanelPage* page) : TPanelObject(page) {}

TTextObject::TTextObject(TPanelPage* page, int x, int y) : TPanelObject(page, "label", x, y, 100, 20)
{
}

// Starts from the empty constructor because the flags and link data stand before the base record;
// the base class cannot be the first to read the stream.
TTextObject::TTextObject(TPanelStream& stream, TPanelPage* page) : TTextObject(page)
{
    readTextRecord(stream);
}

void TTextObject::registerKinds()
{
    TKindRegistry& registry = TKindRegistry::instance();
    registry.add<TTextObject>(TTextObject::kindTag, describe);
    registry.add<TDateObject>(TDateObject::kindTag, describe);
    registry.add<TTimeObject>(TTimeObject::kindTag, describe);
    TInsertRegistry& insert = TInsertRegistry::instance();
    // The font is given only after construction. Called from the base constructor, the virtual
    // fitSample would be the one of TTextObject, and Date and Time would not be measured by their
    // own sample.
    const auto inserted = [](TTextObject* object, TPanelPage* page) {
        object->takeInsertFont(page->defaultFont());
        return object;
    };
    // The helper is captured by value because the registered functions outlive this call.
    insert.add(302, [inserted](TPanelPage* p, QPoint pt) { return inserted(new TTextObject(p, pt.x(), pt.y()), p); });
    insert.add(305, [inserted](TPanelPage* p, QPoint pt) { return inserted(new TTimeObject(p, pt.x(), pt.y()), p); });
    insert.add(311, [inserted](TPanelPage* p, QPoint pt) { return inserted(new TDateObject(p, pt.x(), pt.y()), p); });
}

void TTextObject::setClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

QDateTime TTextObject::now()
{
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

// Reads in the order writeTextRecord writes: flags, link data if flagged, base record, then text,
// font, colour, alignment and fit.
void TTextObject::readTextRecord(TPanelStream& s)
{
    const std::uint32_t flags = s.readU32();
    TTextFields f;
    f.transparent = (flags & flagTransparent) != 0;
    f.link = (flags & flagLink) != 0;
    // Without the flag these two items are absent from the stream, and reading them would shift
    // everything after them.
    if (f.link) {
        f.linkTarget = cut(s.readCountedString(), TTextFields::maxLinkTarget);
        f.linkColour = s.readColour();
    }
    readRecord(s);
    f.text = s.readCountedString();
    f.font = s.readLogFont();
    f.textColour = s.readColour();
    f.alignment = s.readU16();
    f.fit = s.readU8() != 0;
    // The fields are replaced only by a complete record; after a failed read the defaults stay.
    if (s.good())
        fields_ = f;
}

void TTextObject::writeTextRecord(TPanelStream& s) const
{
    s.writeU32((fields_.transparent ? flagTransparent : 0) | (fields_.link ? flagLink : 0));
    // A target kept while the link is off is not saved: after loading, it is empty and the link
    // colour is the default.
    if (fields_.link) {
        s.writeCountedString(fields_.linkTarget);
        s.writeColour(fields_.linkColour);
    }
    // The class is named on purpose. A virtual call would end up in writeRecord of this kind,
    // which calls this method again without end.
    TPanelObject::writeRecord(s);
    s.writeCountedString(fields_.text);
    s.writeLogFont(fields_.font);
    s.writeColour(fields_.textColour);
    s.writeU16(fields_.alignment);
    s.writeU8(fields_.fit ? 1 : 0);
}

void TTextObject::writeRecord(TPanelStream& stream) const
{
    writeTextRecord(stream);
}

void TTextObject::setFields(const TTextFields& fields)
{
    fields_ = fields;
    fields_.text = cut(fields_.text, TTextFields::maxText);
    fields_.linkTarget = cut(fields_.linkTarget, TTextFields::maxLinkTarget);
    repaintText();
}

void TTextObject::setText(const std::string& text)
{
    // The window keeps its size even with fit on; resizing to the new text takes a call to
    // fitToText.
    fields_.text = cut(text, TTextFields::maxText);
    repaintText();
}

void TTextObject::setFont(const TLogFont& font)
{
    fields_.font = font;
    // Measures fitSample rather than the text, so a kind with changing text can be sized to a
    // fixed sample.
    if (fields_.fit)
        fitToText(fitSample(), fitWidth | fitHeight);
    repaintText();
}

QFont TTextObject::paintFont() const
{
    // Works on a copy, so the link's underline never gets into the stored font.
    TLogFont f = fields_.font;
    if (fields_.link)
        f.underline = 1;
    return TFontMapping::toQFont(f);
}

std::string TTextObject::fitSample() const
{
    return fields_.text;
}

void TTextObject::takeInsertFont(const TLogFont& font)
{
    // Remembered because fitting moves the left edge of centred and right-aligned text; the last
    // line below puts the corner back and keeps the new size.
    const QPoint topLeft = pageRect().topLeft();
    setFont(font);
    setPageRect(QRect(topLeft, pageRect().size()));
}

// Alignment decides which edge stays in place. A window at x 100 that shrinks from 100 to 60
// pixels ends at x 100 for left, 120 for centre and 140 for right. The top edge stays, so height
// changes at the bottom.
void TTextObject::fitToText(const std::string& text, int mode)
{
    const QFontMetrics metrics(paintFont());
    const QRect r = pageRect();
    const int width = (mode & fitWidth) ? metrics.horizontalAdvance(QString::fromLatin1(text.c_str()))
                                        : r.width();
    const int height = (mode & fitHeight) ? metrics.height() : r.height();
    int x = r.x();
    // Wider text can push the left edge off the page: at x 10, growing from 20 to 100 centred
    // gives -30, which becomes 0.
    if (fields_.alignment == TTextFields::alignCenter)
        x = std::max(0, r.x() + (r.width() - width) / 2);
    else if (fields_.alignment == TTextFields::alignRight)
        x = std::max(0, r.x() + r.width() - width);
    setPageRect(QRect(x, r.y(), width, height));
}

void TTextObject::repaintText()
{
    // A transparent widget repaints the page under it first, so the background stays fresh.
    update();
}

bool TTextObject::canResizeByHandle() const
{
    // While fit is on the text determines the size, so there is nothing to drag; HasFixedSize
    // answers from the same field.
    return !fields_.fit;
}

void TTextObject::copyInto(TTextObject& copy, int dx, int dy) const
{
    // The factory is left empty because the copy already exists and the snapshot only supplies the
    // base values.
    const TTextSnapshot snapshot(*this, {});
    snapshot.restoreBase(copy, dx, dy);
    copy.setFields(fields_);
}

TPanelObject* TTextObject::clone(int dx, int dy, TPanelPage* page) const
{
    auto* copy = new TTextObject(page);
    copyInto(*copy, dx, dy);
    return copy;
}

std::unique_ptr<TObjectSnapshot> TTextObject::makeSnapshot() const
{
    // The factory captures nothing, so it stays usable after this object has been deleted.
    return std::make_unique<TTextSnapshot>(
        *this, [](TPanelPage* page) -> TTextObject* { return new TTextObject(page, 0, 0); });
}

void TTextObject::kindCommand(UINT, WPARAM, LPARAM) {}

int TTextObject::openPropertiesDialog()
{
    return runPropertiesDialog(TTextWndDlg::TextKind);
}

int TTextObject::runPropertiesDialog(int variant)
{
    TTextWndDlg dlg(*this, static_cast<TTextWndDlg::Variant>(variant), parentWidget());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    repaintText();
    // Applies to Text only, as Date and Time compute their text.
    if (variant == TTextWndDlg::TextKind && fields_.text.empty()) {
        // An empty label has nothing to show: it leaves the page, which is a change to save.
        hide();
        if (page()) {
            page()->setModified();
            page()->removeObject(this);
        }
        // Deletion waits for the event loop, because this method and its callers are still running
        // on the object. The return also skips fitting an object that has left the page.
        deleteLater();
        return 1;
    }
    // The dialog may have changed the text, the font or fit itself, so the size is worked out
    // again.
    if (fields_.fit)
        fitToText(fitSample(), fitWidth | fitHeight);
    return 1;
}

// Folds the setting of several objects into one state. A negative state means none was asked yet;
// then 0 is opaque, 1 transparent and 2 mixed. Starting at -1, a transparent object gives 1 and an
// opaque one after it gives 2, which stays, since no single object ever matches 2.
void TTextObject::getTextBackgroundSettings(int& state) const
{
    const int mine = fields_.transparent ? 1 : 0;
    if (state < 0)
        state = mine;
    else if (state != mine)
        state = 2;
}

void TTextObject::applyTextBackgroundSettings(bool transparent)
{
    if (fields_.transparent == transparent)
        return;
    fields_.transparent = transparent;
    repaintText();
}

const char* TTextObject::kindName() const
{
    return "Text";
}

void TTextObject::scriptCycle(int channel, IDatabaseServer*, int pageMode)
{
    // Called once per channel: the script runs in the first pass only.
    if (channel == 0)
        runScript(pageMode);
}

LRESULT TTextObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case GetFont:
        // A null pointer is ignored, and the answer is 0 either way.
        if (lParam)
            *reinterpret_cast<TLogFont*>(lParam) = fields_.font;
        return 0;
    case SetFont:
        if (lParam)
            setFont(*reinterpret_cast<const TLogFont*>(lParam));
        return 0;
    case SetTypefaceName:
        if (lParam) {
            // Only the face name is taken; height and style of the font stay as they are.
            fields_.font.faceName = reinterpret_cast<const TLogFont*>(lParam)->faceName.substr(0, 31);
            repaintText();
        }
        return 0;
    case GetTextColor:
        // Reading and setting go to the colour in use. While the link is on, the plain text colour
        // is left untouched and shows again once the link is turned off.
        return fields_.link ? fields_.linkColour : fields_.textColour;
    case SetTextColor:
        (fields_.link ? fields_.linkColour : fields_.textColour) = static_cast<std::uint32_t>(wParam);
        repaintText();
        return 0;
    case HasFixedSize:
        return fields_.fit ? 1 : 0;
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

void TTextObject::paintEvent(QPaintEvent* event)
{
    if (!fields_.transparent) {
        // This painter ends with the block, because Qt allows only one active painter on a widget
        // and the base class paints next, on top of the fill.
        QPainter painter(this);
        painter.fillRect(rect(), lightGrey);
    }
    TPanelObject::paintEvent(event);
}

void TTextObject::paintObject(QPainter& painter)
{
    painter.setFont(paintFont());
    painter.setPen(TColor::toQColor(fields_.link ? fields_.linkColour : fields_.textColour));
    // TextSingleLine draws line breaks as spaces, which keeps the text on one line.
    int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    // An alignment that is neither centre nor right is drawn as left, matching fitToText.
    if (fields_.alignment == TTextFields::alignCenter)
        flags |= Qt::AlignHCenter;
    else if (fields_.alignment == TTextFields::alignRight)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    painter.drawText(rect(), flags, QString::fromLatin1(fields_.text.c_str()));
}

void TTextObject::mousePressEvent(QMouseEvent* event)
{
    // Outside test run, and for other buttons, the press belongs to the base class.
    if (!isRunning() || event->button() != Qt::LeftButton) {
        TPanelObject::mousePressEvent(event);
        return;
    }
    // Qt keeps the mouse with the pressed widget until the button is released.
    mouseCaptured_ = true;
    event->accept();
}

void TTextObject::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isRunning() || event->button() != Qt::LeftButton) {
        TPanelObject::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A release without a press taken here, for instance when test run began with the button
    // already down, opens nothing.
    if (!mouseCaptured_)
        return;
    mouseCaptured_ = false;
    // The prefix test is case-sensitive and starts at the first character, so a target with its
    // scheme in capitals or with a leading space is not opened.
    const std::string& target = fields_.linkTarget;
    // Only web addresses are opened; anything else could start a program or open a local file.
    if (fields_.link && (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0))
        TInteraction::current().openDocument(QString::fromLatin1(target.c_str()));
}
