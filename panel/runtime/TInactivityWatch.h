#pragma once
// Watches the operator's input (mouse, keys, touch, wheel) on the whole program and reports when
// none came for the time set. A time of 0 watches nothing.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

class TInactivityWatch : public QObject {
    Q_OBJECT
public:
    explicit TInactivityWatch(QObject* parent = nullptr);
    ~TInactivityWatch() override;

    // Starts the time anew; seconds 0 stops watching.
    void watch(std::uint32_t seconds);
    // Input from elsewhere (the web view's control) counts as the operator's.
    void noteInput();

signals:
    void inactive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    std::uint32_t seconds_ = 0;
    QElapsedTimer sinceInput_;
    QTimer checker_;
};
