#include "studio/designer/TPageRenderer.h"

#include "studio/document/TGridSettings.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace {

QSize clientSizeFor(const TPanelPage& page, const TPageRenderer::Options& options)
{
    return options.clientSize.isEmpty() ? QSize(page.pageWidth(), page.pageHeight())
                                        : options.clientSize;
}

}  // namespace

QImage TPageRenderer::render(TPanelPage& page, const Options& options)
{
    const QSize size = clientSizeFor(page, options);
    QWidget* owner = page.parentWidget();
    std::unique_ptr<QWidget> ownOwner;
    if (!owner) {
        ownOwner = std::make_unique<QWidget>();
        page.setParent(ownOwner.get());
        owner = ownOwner.get();
    }
    // Laid out and polished as on screen, but never shown there.
    owner->setAttribute(Qt::WA_DontShowOnScreen);
    owner->resize(size.width(), size.height() + TPanelPage::ownerTopOffset);
    page.setGeometry(0, TPanelPage::ownerTopOffset, size.width(), size.height());
    const int mode = page.mode();
    page.setMode(TPanelPage::DesignerMode);
    const TGridSettings grid;
    page.setGridPainter([&](QPainter& painter, const QRect& area) {
        if (options.grid)
            grid.drawGrid(painter, area.topLeft(), area.width(), area.height());
    });
    page.setHandlesPainter({});
    page.show();
    owner->show();
    // Pending layout and scroll bar updates first, and one script cycle, which the window runs
    // within its first tenth of a second: the picture is the settled one, however busy the
    // machine is.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    page.runScriptCycle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    page.render(&image);
    page.setGridPainter({});
    page.setMode(mode);
    if (ownOwner) {
        page.setParent(nullptr);
    }
    return image;
}

QImage TPageRenderer::renderFile(const std::string& fileName, const Options& options, QString* error)
{
    // The loader reports refusals in message boxes; here they become the error text.
    TScriptedInteraction messages;
    QWidget owner;
    TPanelFile file;
    std::unique_ptr<TPanelPage> page(file.load(fileName, &owner));
    if (!page) {
        if (error) {
            QStringList texts;
            for (const auto& call : messages.messages())
                texts << call.text;
            *error = texts.isEmpty() ? QStringLiteral("The page file could not be read.")
                                     : texts.join(QLatin1Char('\n'));
        }
        return {};
    }
    // A picture of a file shows the page from its origin, without scroll bars.
    page->setScrollBarsAllowed(false);
    const QSize size = clientSizeFor(*page, options);
    owner.resize(size.width(), size.height() + TPanelPage::ownerTopOffset);
    page->setGeometry(0, TPanelPage::ownerTopOffset, size.width(), size.height());
    page->setPageSize(page->pageWidth(), page->pageHeight());
    QImage image = render(*page, options);
    page.reset();
    return image;
}

bool TPageRenderer::renderFileToPng(const std::string& fileName, const std::string& pngName,
                                    const Options& options, QString* error)
{
    const QImage image = renderFile(fileName, options, error);
    if (image.isNull())
        return false;
    if (!image.save(QString::fromLocal8Bit(pngName.c_str()), "PNG")) {
        if (error)
            *error = QStringLiteral("%1 could not be written.").arg(QString::fromLocal8Bit(pngName.c_str()));
        return false;
    }
    return true;
}
