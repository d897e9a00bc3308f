#pragma once
// Debian's chromium on PATH, headless, with a profile of its own, driven over its DevTools
// protocol: evaluate script in the page, click as the mouse does, read the canvas.
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

class HeadlessBrowser {
public:
    // Empty when chromium is not on PATH.
    static QString executable();

    explicit HeadlessBrowser(const QString& url);
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // Empty when the browser runs and its page can be driven.
    const QString& failure() const { return failure_; }
    // The value of a script expression (promises are awaited); undefined on failure.
    QJsonValue evaluate(const QString& expression);
    // A left click at a point of the viewport, in CSS pixels.
    void click(int x, int y);
    // The viewer's canvas as the page holds it.
    QImage canvas();

private:
    QJsonObject call(const QString& method, const QJsonObject& params = {});

    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket devtools_;
    int nextId_ = 1;
    QString failure_;
};
