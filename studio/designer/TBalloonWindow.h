#pragma once
// The hint balloon of a toolbar button: a top-most pop-up with a black border, a dotted pale
// background and the hint centred on one line.
#include <QWidget>

class TBalloonWindow : public QWidget {
    Q_OBJECT
public:
    explicit TBalloonWindow(QWidget* parent = nullptr);

    // Shows the text just below the given global point.
    void showText(const QString& text, QPoint globalTopLeft);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
