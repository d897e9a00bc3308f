#include "studio/designer/TZoomView.h"

#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QScrollBar>

namespace {

// The system's light grey beside and below the page, as the page paints it at 100 %.
const QColor lightGrey(0xC0, 0xC0, 0xC0);

}  // namespace

TZoomView::TZoomView(QWidget* parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("zoomView"));
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(lightGrey);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    // Objects repaint often in a test run; only what changed is drawn again.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
}

TZoomView::~TZoomView()
{
    // A page still inside goes with its owner, not with the scene.
    if (proxy_ && proxy_->widget())
        release();
}

void TZoomView::embed(TPanelPage* page)
{
    // The page's dialogs and menus are windows of their own, not items of the scene.
    page->setWindowFlag(Qt::BypassGraphicsProxyWidget, true);
    // The proxy takes the window's position too; page coordinates are the scene's.
    page->move(0, 0);
    proxy_ = scene()->addWidget(page);
    proxy_->setPos(0, 0);
    fitPage();
}

TPanelPage* TZoomView::page() const
{
    return proxy_ ? qobject_cast<TPanelPage*>(proxy_->widget()) : nullptr;
}

TPanelPage* TZoomView::release()
{
    TPanelPage* page = this->page();
    if (!page)
        return nullptr;
    proxy_->setWidget(nullptr);
    delete proxy_.data();
    page->setWindowFlag(Qt::BypassGraphicsProxyWidget, false);
    return page;
}

void TZoomView::fitPage()
{
    TPanelPage* page = this->page();
    if (!page)
        return;
    QRect area(0, 0, page->pageWidth(), page->pageHeight());
    for (const TPanelObject* object : page->objects())
        area = area.united(object->pageRect());
    const QSize size(std::max(1, area.right() + 1), std::max(1, area.bottom() + 1));
    if (page->size() != size)
        page->resize(size);
    scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
}

void TZoomView::setZoom(double zoom, QPointF pagePoint, QPoint viewportPoint)
{
    zoom_ = zoom;
    setTransform(QTransform::fromScale(zoom, zoom));
    showPagePointAt(pagePoint, viewportPoint);
}

void TZoomView::showPagePointAt(QPointF pagePoint, QPoint viewportPoint)
{
    const QPointF shown = transform().map(pagePoint);
    horizontalScrollBar()->setValue(int(shown.x() - viewportPoint.x()));
    verticalScrollBar()->setValue(int(shown.y() - viewportPoint.y()));
}

QPointF TZoomView::pagePointAt(QPoint viewportPoint) const
{
    return mapToScene(viewportPoint);
}
