/*
 * Serves the viewer's files over HTTP and shows the running page to the connected WebSocket
 * viewers. Connections come in through guard_, http_ upgrades those on /ws, and each accepted one
 * becomes a TWebViewer in viewers_. frames_ draws once and its message goes to that whole list; a
 * page change raises generation_ and sends a new hello. In the other direction a viewer must
 * present the token before its clicks and values reach TWebControl, and the replies go back to
 * that viewer alone. The port opens only with listen(), after construction.
 */
#include "panel/web/TWebViewServer.h"

#include "panel/runtime/TPanelRuntime.h"
#include "panel/runtime/TSecretCompare.h"
#include "panel/web/TWebControl.h"
#include "panel/web/TWebViewer.h"
#include "studio/document/TPanelPage.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>

// Stands outside the namespaces because Q_INIT_RESOURCE cannot be used within one. Without the
// call the linker may leave the resources of a static library out, and resource() would answer
// 404.
static void initialiseViewerResources()
{
    // The viewer's files live in this static library.
    Q_INIT_RESOURCE(webview);
}

namespace {

QHttpServerResponse resource(const char* path, const char* mimeType)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    QHttpServerResponse response(QByteArray(mimeType), file.readAll());
    // The browser keeps no copy, so each visit gets the files of the program now running; nosniff
    // holds it to the type given here.
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
    return response;
}

QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

TWebViewServer::TWebViewServer(TPanelRuntime& runtime, const QByteArray& controlToken, const Limits& limits,
                               QObject* parent)
    : QObject(parent), runtime_(runtime), token_(controlToken), limits_(limits)
{
    initialiseViewerResources();
    http_.route(QStringLiteral("/"), QHttpServerRequest::Method::Get,
                [] { return resource(":/panel/web/viewer.html", "text/html; charset=utf-8"); });
    http_.route(QStringLiteral("/viewer.js"), QHttpServerRequest::Method::Get,
                [] { return resource(":/panel/web/viewer.js", "text/javascript; charset=utf-8"); });
    // The server upgrades a WebSocket request only where a route takes it; the answer is the
    // handshake, so the route writes nothing. Other paths get 404 and a closed connection.
    http_.route(QStringLiteral("/ws"), QHttpServerRequest::Method::Get, [](QHttpServerResponder&&) {});
    connect(&http_, &QHttpServer::newWebSocketConnection, this, &TWebViewServer::acceptWebSockets);
    connect(&frames_, &TWebFrameSource::frameReady, this, [this](const QByteArray& message) {
        // The list may shrink while it is sent: a lagging viewer is dropped on the way.
        const auto viewers = viewers_;
        for (TWebViewer* viewer : viewers)
            viewer->sendFrame(message);
    });
    connect(&runtime_, &TPanelRuntime::pageChanged, this, &TWebViewServer::followPage);
    // A page that was already running gives no signal any more, so it is taken up here by hand.
    followPage();
}

TWebViewServer::~TWebViewServer()
{
    // The viewers go first, while the list they would leave still exists.
    for (TWebViewer* viewer : findChildren<TWebViewer*>(Qt::FindDirectChildrenOnly)) {
        // Cut off first, so that a viewer going down cannot call back into a server that is being
        // destroyed.
        viewer->disconnect(this);
        delete viewer;
    }
}

bool TWebViewServer::listen(const QHostAddress& address, quint16 port, QString& error)
{
    guard_ = new TWebConnectionGuard(limits_.http, this);
    if (!guard_->listen(address, port)) {
        error = guard_->errorString();
        return false;
    }
    // Qt expects a server that is already listening here, so a failed listen() returns before this
    // point.
    http_.bind(guard_);
    return true;
}

quint16 TWebViewServer::port() const
{
    return guard_ ? guard_->serverPort() : 0;
}

void TWebViewServer::followPage()
{
    // Raised before anything is sent, so that a form filled in for the previous page no longer
    // matches and TWebControl::enter() refuses it.
    ++generation_;
    // Comes before hello(), which reads the new size from frames_. The picture follows by itself:
    // setPage() marks the whole page as changed, and the settling timer sends it after the hello.
    frames_.setPage(runtime_.page());
    const QString message = hello();
    for (TWebViewer* viewer : std::vector<TWebViewer*>(viewers_))
        viewer->sendText(message);
}

QString TWebViewServer::hello() const
{
    const QSize size = frames_.pageSize();
    const TPanelPage* page = runtime_.page();
    return json({{QStringLiteral("type"), QStringLiteral("hello")},
                 {QStringLiteral("width"), size.width()},
                 {QStringLiteral("height"), size.height()},
                 {QStringLiteral("page"), generation_},
                 {QStringLiteral("title"), page ? QFileInfo(QString::fromLocal8Bit(page->fileName().c_str())).completeBaseName()
                                                : QString()},
                 {QStringLiteral("control"), !token_.isEmpty()}});
}

void TWebViewServer::acceptWebSockets()
{
    while (http_.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = http_.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        // From here on the connection is no HTTP request any more. Still guarded, it would be
        // aborted once it had written nothing for the request timeout, and its incoming bytes
        // would add up towards the request limit.
        guard_->release(socket->peerPort());
        auto* viewer = new TWebViewer(std::move(socket), limits_.maxViewerBacklog, this);
        // A refused viewer never enters the list, so it takes up no place and gets no frames.
        if (int(viewers_.size()) >= limits_.maxViewers) {
            // 1013, "try again later", has no name in this Qt.
            viewer->refuse(1013, QStringLiteral("too many viewers"));
            continue;
        }
        viewers_.push_back(viewer);
        // Counted before the key frame is made: with a count of 0, a flush would drop the changes
        // that follow instead of sending them.
        frames_.setViewerCount(int(viewers_.size()));
        connect(viewer, &TWebViewer::received, this, &TWebViewServer::received);
        connect(viewer, &TWebViewer::gone, this, [this](TWebViewer* left) {
            viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), left), viewers_.end());
            frames_.setViewerCount(int(viewers_.size()));
        });
        // The hello goes first, as it tells the browser the size of the page that the key frame
        // then fills.
        viewer->sendText(hello());
        viewer->sendFrame(frames_.keyFrame());
    }
}

void TWebViewServer::received(TWebViewer* viewer, const QString& text)
{
    // Text that does not parse leaves an empty document, so type is empty too and the message is
    // refused below along with unknown types.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonObject message = document.object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        (type != QLatin1String("control") && type != QLatin1String("click") && type != QLatin1String("value"))) {
        viewer->refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("malformed message"));
        return;
    }
    if (type == QLatin1String("control")) {
        // Without a configured token control is never granted; the comparison alone would accept
        // an empty token from the browser as equal.
        if (token_.isEmpty() ||
            !TSecretCompare::equal(message.value(QStringLiteral("token")).toString().toUtf8(), token_)) {
            viewer->refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("wrong token"));
            return;
        }
        viewer->grantControl();
        viewer->sendText(json({{QStringLiteral("type"), QStringLiteral("control")}, {QStringLiteral("granted"), true}}));
        return;
    }
    // Control is granted to one viewer at a time through its own message, so a click or value sent
    // before that message ends in a refusal.
    if (!viewer->controls()) {
        viewer->refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("the view is read-only"));
        return;
    }
    TPanelPage* page = runtime_.page();
    if (!page)
        return;
    // Counts before the action is judged, so even a click that hits nothing puts off the return to
    // the start page.
    runtime_.noteInput();
    // The viewer may have gone by the time the answer comes (a write takes the PLC's time).
    const QPointer<TWebViewer> asker(viewer);
    auto answer = [this, asker](const QJsonObject& reply) {
        // The pointer covers a viewer that has been deleted, the search one that has left the list
        // but still exists. The pointer must be tested first: once this server is destroyed its
        // viewers are too, and viewers_ is then not touched.
        if (asker && std::find(viewers_.begin(), viewers_.end(), asker.data()) != viewers_.end())
            asker->sendText(json(reply));
    };
    // Missing or non-integer numbers become -1, which click() answers as a point outside the page
    // and enter() as an object that is not there.
    if (type == QLatin1String("click"))
        answer(TWebControl::click(*page, generation_,
                                  QPoint(message.value(QStringLiteral("x")).toInt(-1),
                                         message.value(QStringLiteral("y")).toInt(-1))));
    else
        TWebControl::enter(*page, generation_, message.value(QStringLiteral("page")).toInt(-1),
                           message.value(QStringLiteral("object")).toInt(-1),
                           message.value(QStringLiteral("text")).toString(), answer);
}
