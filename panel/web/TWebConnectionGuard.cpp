#include "panel/web/TWebConnectionGuard.h"

#include <QTcpSocket>
#include <QTimer>

TWebConnectionGuard::TWebConnectionGuard(const Limits& limits, QObject* parent)
    : QTcpServer(parent), limits_(limits)
{
}

void TWebConnectionGuard::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (guarded_.size() >= limits_.maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    Guarded guarded{socket, new QTimer(socket), 0};
    guarded.timer->setSingleShot(true);
    guarded.timer->start(limits_.requestTimeoutMs);
    // A connection that sends no whole request in time (a stalled or far too slow browser).
    connect(guarded.timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Connected before the HTTP server's own slot, so it counts the bytes first. The server
    // takes all that is there each time, so the sum of what arrived is the request so far.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const auto it = guarded_.find(socket);
        if (it == guarded_.end())
            return;
        it->received += socket->bytesAvailable();
        if (it->received > limits_.maxRequestBytes)
            refuseOversized(socket);
    });
    // An answer ends the request: the next one on a kept connection counts and times anew.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        const auto it = guarded_.find(socket);
        if (it == guarded_.end())
            return;
        it->received = 0;
        it->timer->start(limits_.requestTimeoutMs);
    });
    connect(socket, &QObject::destroyed, this, [this, socket] { guarded_.remove(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // The HTTP server deletes its sockets; one it never took is deleted here.
        if (guarded_.contains(socket))
            socket->deleteLater();
    });
    guarded_.insert(socket, guarded);
    addPendingConnection(socket);
}

void TWebConnectionGuard::refuseOversized(QTcpSocket* socket)
{
    release(socket->peerPort());
    // What came is thrown away unread, so the HTTP server never parses it.
    socket->readAll();
    socket->write("HTTP/1.1 413 Request Entity Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
}

void TWebConnectionGuard::release(quint16 peerPort)
{
    for (auto it = guarded_.begin(); it != guarded_.end(); ++it)
        if (it->socket->peerPort() == peerPort) {
            it->socket->disconnect(this);
            delete it->timer;
            guarded_.erase(it);
            return;
        }
}
