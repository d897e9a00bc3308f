/*
 * Keeps a picture's file name and draws it through a renderer chosen from that name. Whenever the
 * name changes the renderer has to be made again, which is why the constructors, the setter and
 * the dialog path all end in makeRenderer. The stored name is turned into a real path only when
 * the picture is drawn or measured, using the folder of the page's file. Loading and writing use
 * the same field order, and copies go through a snapshot.
 */
#include "studio/objects/image/TImageObject.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/image/TImageDlg.h"
#include "studio/objects/image/TImageSnapshot.h"
#include "studio/objects/picture/TBitmapRenderer.h"

#include <QPainter>

namespace {

const QColor lightGrey(192, 192, 192);

std::string cut(const std::string& text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

}  // namespace

TImageObject::TImageObject(TPanelPage* page) : TPanelObject(page)
{
    TWindowRecord w = windowAttributes();
    w.style |= styleClipSiblings;
    setWindowAttributes(w);
}

TImageObject::TImageObject(TPanelPage* page, int x, int y) : TImageObject(page)
{
    setName("image");
    setPageRect(QRect(x, y, 240, 160));
    // The file name is taken from the object name, so setName has to run first.
    fileName_ = name();
    makeRenderer();
}

TImageObject::TImageObject(TPanelStream& s, TPanelPage* page) : TImageObject(page)
{
    // The word must still be consumed, or the common record after it would be read four bytes off.
    s.readU32();  // flags, always 0
    readRecord(s);
    const std::string file = s.readCountedString();
    const bool fit = s.readU8() != 0;
    const bool frame = s.readU8() != 0;
    // The values are read into locals and taken over together, so a truncated record leaves the
    // defaults: no file name, stretched, no frame.
    if (s.good()) {
        fileName_ = cut(file, maxFileName);
        fit_ = fit;
        showFrame_ = frame;
    }
    // Made after a failed read as well, then for the empty file name.
    makeRenderer();
}

void TImageObject::registerKind()
{
    TKindRegistry::instance().add<TImageObject>(kindTag, [](const TPanelObject& o, TKindRegistry::Fields& f) {
        const auto& image = static_cast<const TImageObject&>(o);
        f.emplace_back("file name", TPageDump::quote(image.fileName()));
        f.emplace_back("fit image to frame", image.fitToFrame() ? "1" : "0");
        f.emplace_back("show frame", image.showFrame() ? "1" : "0");
    });
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint pt) -> TPanelObject* {
        return new TImageObject(p, pt.x(), pt.y());
    });
}

void TImageObject::makeRenderer()
{
    renderer_ = TImageRenderer::forFile(fileName_);
}

void TImageObject::setFileName(const std::string& fileName)
{
    fileName_ = cut(fileName, maxFileName);
    makeRenderer();
    update();
}

void TImageObject::setFitToFrame(bool fit)
{
    fit_ = fit;
    update();
}

void TImageObject::setShowFrame(bool show)
{
    showFrame_ = show;
    update();
}

// An object without a page resolves against the folder of an empty file name.
std::string TImageObject::resolvedFileName() const
{
    return TImageRenderer::resolve(fileName_, TImageRenderer::folderOf(page() ? page()->fileName() : std::string()));
}

void TImageObject::writeRecord(TPanelStream& s) const
{
    s.writeU32(0);
    TPanelObject::writeRecord(s);
    s.writeCountedString(fileName_);
    s.writeU8(fit_ ? 1 : 0);
    s.writeU8(showFrame_ ? 1 : 0);
}

TPanelObject* TImageObject::clone(int dx, int dy, TPanelPage* page) const
{
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TImageObject::makeSnapshot() const
{
    return std::make_unique<TImageSnapshot>(*this);
}

int TImageObject::openPropertiesDialog()
{
    TImageDlg dialog(*this, parentWidget());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The dialog's accept() has already stored the new values; what remains is the renderer and
    // the size.
    applyDialogChanges(dialog.newPicture());
    return 1;
}

void TImageObject::applyDialogChanges(bool newPicture)
{
    update();
    makeRenderer();
    if (!newPicture)
        return;
    // The pixel size is asked of a bitmap renderer alone; for another kind the cast gives null and
    // the object keeps its size. A picture that fails to load or has no extent is skipped too,
    // which avoids an empty rectangle from a zero size.
    auto* bitmap = dynamic_cast<TBitmapRenderer*>(renderer_.get());
    if (bitmap && bitmap->load(resolvedFileName()) && bitmap->width() > 0 && bitmap->height() > 0) {
        const QRect r = pageRect();
        // The top left corner stays and the size is halved: a 640 x 480 bitmap gives an object of
        // 320 x 240.
        setPageRect(QRect(r.topLeft(), QSize(bitmap->width() / 2, bitmap->height() / 2)));
    }
}

void TImageObject::scriptCycle(int channel, IDatabaseServer*, int pageMode)
{
    // The cycle comes with a channel number, and this object has no variable to tie it to one, so
    // channel 0 alone triggers the script.
    if (channel == 0)
        runScript(pageMode);
}

void TImageObject::paintEvent(QPaintEvent* event)
{
    // At run time the page shows through transparent parts of the picture.
    if (!isRunning()) {
        // The block ends this painter before the base class handles the event, since Qt allows one
        // active painter per widget at a time.
        QPainter painter(this);
        painter.fillRect(rect(), lightGrey);
    }
    TPanelObject::paintEvent(event);
}

void TImageObject::paintObject(QPainter& painter)
{
    if (renderer_)
        renderer_->draw(fit_ ? TImageRenderer::drawStretch : 0, rect(), resolvedFileName(), painter);
    if (pageMode() == TPanelPage::DesignerMode || showFrame_) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // A one pixel outline reaches one pixel past the width and height given to drawRect; at
        // 240 x 160 the rectangle passed is 239 x 159, so the right and bottom edges stay inside
        // the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
