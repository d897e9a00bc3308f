#pragma once
// One of the eight 4 x 4 pixel handles around a single selected object, a child of the page.
// Handles are numbered 1 (top-left) clockwise to 8 (left edge middle); pressing one tells the
// page its number, releasing it forwards the release to the page.
#include <QColor>
#include <QWidget>

class TPanelPage;

class TSizeHandle : public QWidget {
    Q_OBJECT
public:
    // On the screen, whatever the zoom.
    static constexpr int size = 4;
    // The side in page pixels that shows as size screen pixels at a zoom.
    static int sideAt(double zoom);

    TSizeHandle(TPanelPage* page, int number);

    int number() const { return number_; }
    void setColor(QColor color);
    // Keeps the handle size screen pixels wide at the zoom.
    void setZoom(double zoom);
    // Centres the handle on a point of the page window.
    void centreOn(QPoint windowPoint);
    static Qt::CursorShape cursorOf(int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPanelPage* page_;
    int number_;
    QColor color_ = Qt::black;
};
