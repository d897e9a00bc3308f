#pragma once
// One browser watching the panel over a WebSocket. It is never waited for: a viewer that has
// more than the backlog limit still to take is dropped. Messages it may send are small JSON
// texts; anything larger is refused by the socket itself.
#include <QObject>
#include <QString>

#include <memory>

class QWebSocket;

class TWebViewer : public QObject {
    Q_OBJECT
public:
    static constexpr int maxIncomingBytes = 4096;

    TWebViewer(std::unique_ptr<QWebSocket> socket, qint64 maxBacklog, QObject* parent = nullptr);
    ~TWebViewer() override;

    // Sends unless the viewer lags behind; then it is dropped (closed, gone()).
    void sendFrame(const QByteArray& message);
    void sendText(const QString& json);
    // A clear refusal: a close frame with the code and reason, then gone().
    void refuse(int closeCode, const QString& reason);

    bool controls() const { return controls_; }
    void grantControl() { controls_ = true; }

signals:
    void received(TWebViewer* viewer, const QString& text);
    // The viewer closed, was refused or dropped; it deletes itself soon after.
    void gone(TWebViewer* viewer);

private:
    bool lagging();
    void leave();

    std::unique_ptr<QWebSocket> socket_;
    qint64 maxBacklog_;
    bool controls_ = false;
    bool left_ = false;
};
