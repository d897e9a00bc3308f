#include "panel/web/TWebViewer.h"

#include <QTimer>
#include <QWebSocket>

TWebViewer::TWebViewer(std::unique_ptr<QWebSocket> socket, qint64 maxBacklog, QObject* parent)
    : QObject(parent), socket_(std::move(socket)), maxBacklog_(maxBacklog)
{
    socket_->setMaxAllowedIncomingFrameSize(maxIncomingBytes);
    socket_->setMaxAllowedIncomingMessageSize(maxIncomingBytes);
    connect(socket_.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { emit received(this, text); });
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this] {
        refuse(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("only JSON text messages are taken"));
    });
    connect(socket_.get(), &QWebSocket::disconnected, this, [this] {
        leave();
        deleteLater();
    });
}

TWebViewer::~TWebViewer()
{
    // The socket's last signals must not reach a viewer that is going.
    socket_->disconnect(this);
}

bool TWebViewer::lagging()
{
    if (socket_->bytesToWrite() <= maxBacklog_)
        return false;
    // Not waited for: the panel's cycle must not depend on its slowest viewer.
    socket_->abort();
    leave();
    deleteLater();
    return true;
}

void TWebViewer::sendFrame(const QByteArray& message)
{
    if (!left_ && !lagging())
        socket_->sendBinaryMessage(message);
}

void TWebViewer::sendText(const QString& json)
{
    if (!left_ && !lagging())
        socket_->sendTextMessage(json);
}

void TWebViewer::refuse(int closeCode, const QString& reason)
{
    if (left_)
        return;
    socket_->close(QWebSocketProtocol::CloseCode(closeCode), reason);
    leave();
    // Kept until the close frame is out and answered (the socket's disconnected); a peer that
    // does not answer is not waited for long.
    QTimer::singleShot(2000, this, [this] { deleteLater(); });
}

void TWebViewer::leave()
{
    if (left_)
        return;
    left_ = true;
    emit gone(this);
}
