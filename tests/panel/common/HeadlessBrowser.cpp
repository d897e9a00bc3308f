/*
 * Starts chromium on a URL and drives its page over a DevTools WebSocket. The constructor goes
 * through its stages in order: start the process, read the port from the profile, ask that port
 * over HTTP for the page's socket address, open the socket. A stage that fails puts its reason in
 * failure_ and the later ones are not tried, so a caller checks failure() before using the page.
 * Script and clicks both go through call, which pairs answers with requests by their id.
 */
#include "HeadlessBrowser.h"

#include "TestRunSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

#include <unistd.h>

QString HeadlessBrowser::executable()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

HeadlessBrowser::HeadlessBrowser(const QString& url)
{
    const QString program = executable();
    if (program.isEmpty()) {
        failure_ = QStringLiteral("chromium is not on PATH (scripts/setup installs it)");
        return;
    }
    // Debugging port 0 lets the browser choose a free port, which is why the port is read back
    // below. The profile folder of its own keeps it apart from a chromium the user already has
    // running.
    QStringList arguments = {
        QStringLiteral("--headless"), QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--user-data-dir=") + profile_.path(), QStringLiteral("--remote-debugging-port=0"),
        QStringLiteral("--window-size=800,600"), url};
    // Chromium refuses to start as root with its sandbox; users are not root.
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    // Browser errors go to the test's own error output, while its standard output is discarded.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) {
        failure_ = QStringLiteral("chromium did not start");
        return;
    }
    // The browser writes its DevTools port into the profile once it listens.
    QFile portFile(profile_.filePath(QStringLiteral("DevToolsActivePort")));
    int port = 0;
    // The file may be absent or still empty at first. An empty line converts to 0, so the wait
    // goes on until the first line holds a port.
    TestRunSupport::waitFor([&] {
        if (portFile.open(QIODevice::ReadOnly)) {
            port = portFile.readLine().trimmed().toInt();
            portFile.close();
        }
        return port > 0;
    }, 20000);
    if (port == 0) {
        failure_ = QStringLiteral("chromium gave no DevTools port");
        return;
    }
    QNetworkAccessManager network;
    QString target;
    // The port can answer before the page is listed, so the list is fetched again until an entry
    // of type page gives its socket address.
    TestRunSupport::waitFor([&] {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
        // The inner loop turns the asynchronous request into a blocking one: finished ends it, and
        // only then is the body complete.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        for (const QJsonValue& entry : QJsonDocument::fromJson(reply->readAll()).array())
            if (entry[QStringLiteral("type")] == QLatin1String("page"))
                target = entry[QStringLiteral("webSocketDebuggerUrl")].toString();
        reply->deleteLater();
        return !target.isEmpty();
    }, 20000);
    if (target.isEmpty()) {
        failure_ = QStringLiteral("chromium shows no page");
        return;
    }
    devtools_.open(QUrl(target));
    // open returns before the connection stands, so the state is watched until the socket can
    // carry calls.
    if (!TestRunSupport::waitFor([&] { return devtools_.state() == QAbstractSocket::ConnectedState; }, 10000))
        failure_ = QStringLiteral("the DevTools socket did not open");
}

// The process has to be gone before the profile folder is removed. The wait sees to that, and
// profile_, declared first, is destroyed last.
HeadlessBrowser::~HeadlessBrowser()
{
    devtools_.abort();
    process_.kill();
    process_.waitForFinished(5000);
}

// Sends one request and waits up to 10 s for its answer; the object is empty when none came.
QJsonObject HeadlessBrowser::call(const QString& method, const QJsonObject& params)
{
    const int id = nextId_++;
    QJsonObject answer;
    // Connected before the request is sent, so that the answer cannot slip by. DevTools events
    // carry no id and read as 0, which matches no request because the ids begin at 1.
    const auto connection = QObject::connect(&devtools_, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message[QStringLiteral("id")].toInt() == id)
            answer = message;
    });
    devtools_.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                                  {QStringLiteral("params"), params}})
            .toJson(QJsonDocument::Compact)));
    TestRunSupport::waitFor([&] { return !answer.isEmpty(); }, 10000);
    // The handler refers to locals of this call, so it must not outlive it.
    QObject::disconnect(connection);
    return answer;
}

QJsonValue HeadlessBrowser::evaluate(const QString& expression)
{
    const QJsonObject answer = call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression},
                                     {QStringLiteral("returnByValue"), true},
                                     {QStringLiteral("awaitPromise"), true}});
    // The outer result belongs to the protocol's answer, the inner one describes the script's
    // value. A missing step, as after a timeout or a script error, comes out as undefined.
    return answer[QStringLiteral("result")][QStringLiteral("result")][QStringLiteral("value")];
}

void HeadlessBrowser::click(int x, int y)
{
    // call waits for the answer to the press before the release is sent, so the page gets them in
    // order.
    for (const char* type : {"mousePressed", "mouseReleased"})
        call(QStringLiteral("Input.dispatchMouseEvent"),
             {{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("x"), x}, {QStringLiteral("y"), y},
              {QStringLiteral("button"), QStringLiteral("left")}, {QStringLiteral("clickCount"), 1}});
}

QImage HeadlessBrowser::canvas()
{
    // The data URL has its base64 data after the first comma. If the script gave nothing, the text
    // is empty and the image null.
    const QString url = evaluate(QStringLiteral("document.getElementById('panel').toDataURL('image/png')")).toString();
    const QByteArray png = QByteArray::fromBase64(url.section(QLatin1Char(','), 1).toLatin1());
    // One fixed format without alpha lets tests compare pixels whatever the PNG was decoded to.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}
