#pragma once
// The panel's one top-level window: it holds the running page over its whole client area, full
// screen or as a window of the page's size, and gives F1 to F12 to the page's Buttons.
#include <QPointer>
#include <QWidget>

class TPanelPage;

class TPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit TPanelWindow(QWidget* parent = nullptr);
    ~TPanelWindow() override;

    // The page becomes a child filling the window; the previous page is no longer held.
    void setPage(TPanelPage* page);
    TPanelPage* page() const;

signals:
    // The window manager or the operator asked to close the window.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<TPanelPage> page_;
};
