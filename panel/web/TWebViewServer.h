#pragma once
// The web view of the panel (--http): Qt's HTTP server gives browsers the viewer page, whose
// WebSocket at "/ws" carries the live picture (the page drawn once per change for all viewers)
// and, for a viewer that has presented the control token, clicks and values.
//
// Viewer to panel (JSON text): {"type":"control","token":T}, {"type":"click","x":X,"y":Y},
// {"type":"value","object":I,"page":G,"text":S}. Panel to viewer: {"type":"hello","width",
// "height","page","title","control"} at the start and on every page change, {"type":"control",
// "granted":true}, {"type":"form",...}, {"type":"result","ok","text"}, and binary tile messages
// (TWebFrameSource). A wrong token, a control message without one or a malformed message closes
// the socket with a reason; other paths get 404.
#include "panel/web/TWebConnectionGuard.h"
#include "panel/web/TWebFrameSource.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QObject>

#include <vector>

class TPanelRuntime;
class TWebViewer;

class TWebViewServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        TWebConnectionGuard::Limits http;
        int maxViewers = 100;
        qint64 maxViewerBacklog = 8 * 1024 * 1024;
    };

    // An empty token: view only.
    TWebViewServer(TPanelRuntime& runtime, const QByteArray& controlToken, const Limits& limits,
                   QObject* parent = nullptr);
    ~TWebViewServer() override;

    // False with the reason when the address cannot be listened on.
    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const;

    int viewerCount() const { return int(viewers_.size()); }
    const TWebFrameSource& frames() const { return frames_; }

private:
    void acceptWebSockets();
    void received(TWebViewer* viewer, const QString& text);
    void followPage();
    QString hello() const;

    TPanelRuntime& runtime_;
    QByteArray token_;
    Limits limits_;
    QHttpServer http_;
    TWebConnectionGuard* guard_ = nullptr;
    TWebFrameSource frames_;
    std::vector<TWebViewer*> viewers_;
    int generation_ = 0;
};
