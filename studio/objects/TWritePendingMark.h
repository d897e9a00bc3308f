#pragma once
// What an object shows while one of its writes waits for the PLC: a dashed frame along its
// edges, over its own controls, that lets the mouse through.
#include <QWidget>

class TWritePendingMark : public QWidget {
    Q_OBJECT
public:
    static const QColor colour;

    explicit TWritePendingMark(QWidget& object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
