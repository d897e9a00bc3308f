#pragma once
// The designer's toolbar: a row of 31-pixel-high buttons and gaps. Each button sends its
// command number and shows its hint in a balloon while the mouse is over it.
#include <QWidget>

#include <functional>
#include <vector>

class TBalloonWindow;
class QTimer;

class TToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 31;
    static constexpr int buttonSize = 25;

    struct Item {
        int command;   // 0 for a gap
        int gapWidth;  // gaps only
        QString hint;
    };

    explicit TToolbar(QWidget* parent = nullptr);

    void setItems(std::vector<Item> items);
    // Asked every 100 ms and before painting; disabled buttons are drawn greyed and do nothing.
    void setEnabledQuery(std::function<bool(int command)> query);
    // Checked buttons (Test run while running) are drawn pressed in.
    void setCheckedQuery(std::function<bool(int command)> query);
    // The button rectangle of a command (empty when there is none).
    QRect buttonRect(int command) const;
    const TBalloonWindow* balloon() const { return balloon_; }

signals:
    void command(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int itemAt(QPoint point) const;
    bool isEnabled(int command) const;
    void tick();
    static void drawGlyph(QPainter& painter, int command, const QRect& r);

    std::vector<Item> items_;
    std::vector<QRect> rects_;
    std::function<bool(int)> enabledQuery_;
    std::function<bool(int)> checkedQuery_;
    TBalloonWindow* balloon_ = nullptr;
    QTimer* timer_ = nullptr;
    int pressed_ = -1;
    int hinted_ = -1;
};
