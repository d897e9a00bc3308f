#pragma once
// The designer's toolbar: a row of 31-pixel-high buttons and gaps. Each button sends its
// command number and shows its hint in a balloon while the mouse is over it.
#include <QIcon>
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
        QIcon icon;
    };

    explicit TToolbar(QWidget* parent = nullptr);

    void setItems(std::vector<Item> items);
    // Disabled buttons are drawn greyed and do nothing. The states are asked again only when
    // they can have changed: after a command of the toolbar, after any mouse button or key
    // release in the program (selection, menu and mode changes come that way), when the
    // clipboard changes, and on refreshStates(); an idle toolbar asks and paints nothing.
    void setEnabledQuery(std::function<bool(int command)> query);
    void refreshStates();
    // Checked buttons (Test run while running) are drawn pressed in; asked with the enabled
    // states.
    void setCheckedQuery(std::function<bool(int command)> query);

    // A button that stands for a state that is on or off (Test run).
    void setCheckable(int command);
    bool isCheckable(int command) const;

    // --- the buttons as assistive tools see them (TToolbarAccessible)
    std::vector<int> buttons() const;
    QString hintOf(int command) const;
    bool isButtonEnabled(int command) const;
    bool isButtonChecked(int command) const;
    // As a click: the command when the button is enabled.
    void press(int command);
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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int itemAt(QPoint point) const;
    // The position among the buttons (gaps not counted) of an item.
    int buttonIndex(int item) const;
    bool isEnabled(int command) const;
    void tick();
    // After the event being delivered has had its effect.
    void scheduleRefresh();

    std::vector<Item> items_;
    std::vector<QRect> rects_;
    std::function<bool(int)> enabledQuery_;
    std::vector<bool> enabled_;
    std::vector<bool> checked_;
    std::vector<int> checkable_;
    bool refreshPending_ = false;
    std::function<bool(int)> checkedQuery_;
    TBalloonWindow* balloon_ = nullptr;
    QTimer* timer_ = nullptr;
    int pressed_ = -1;
    int hinted_ = -1;
};
