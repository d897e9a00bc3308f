#pragma once
// The page at a zoom other than 100 %: the page window is embedded in a graphics scene and shown
// scaled, so every object, control, handle and the grid draw and take the mouse as at 100 %,
// with page coordinates unchanged. The view scrolls; the page inside it is as large as its page
// area and its objects, so its own scroller has nothing to do. Dialogs and menus of the page stay
// ordinary windows at their normal size.
#include <QGraphicsView>
#include <QPointer>

class QGraphicsProxyWidget;
class TPanelPage;

class TZoomView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TZoomView(QWidget* parent);
    ~TZoomView() override;

    // Takes the page (which must have no parent); nullptr when none is embedded.
    void embed(TPanelPage* page);
    TPanelPage* page() const;
    // Gives the page back as a hidden window without a parent.
    TPanelPage* release();

    double zoom() const { return zoom_; }
    // Scales the page, keeping the page point under the viewport point where it is.
    void setZoom(double zoom, QPointF pagePoint, QPoint viewportPoint);
    // Scrolls so that the page point lies at the viewport point.
    void showPagePointAt(QPointF pagePoint, QPoint viewportPoint);
    // The page point under a viewport point.
    QPointF pagePointAt(QPoint viewportPoint) const;
    // After the page size changed or objects moved beyond it.
    void fitPage();

private:
    QPointer<QGraphicsProxyWidget> proxy_;
    double zoom_ = 1.0;
};
