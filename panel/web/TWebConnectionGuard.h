#pragma once
// The listening socket of the web view, in front of Qt's HTTP server: it refuses what the server
// would otherwise hold on to. A request larger than the limit gets 413 and a closed connection,
// a connection that sends no complete request in time is closed, and beyond the connection limit
// new ones are closed at once. Connections handed on as WebSockets leave its care.
#include <QHash>
#include <QTcpServer>

class QTcpSocket;
class QTimer;

class TWebConnectionGuard : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxRequestBytes = 16 * 1024;
        int requestTimeoutMs = 10000;
        int maxConnections = 64;
    };

    explicit TWebConnectionGuard(const Limits& limits, QObject* parent = nullptr);

    // The connection from this peer port became a WebSocket.
    void release(quint16 peerPort);
    int connectionCount() const { return int(guarded_.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Guarded {
        QTcpSocket* socket = nullptr;
        QTimer* timer = nullptr;
        qint64 received = 0;
    };
    void refuseOversized(QTcpSocket* socket);

    Limits limits_;
    QHash<QTcpSocket*, Guarded> guarded_;
};
