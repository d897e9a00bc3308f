// Bad input to the web view gets a clear refusal (a status, a closed socket) and neither stops
// nor holds up the panel; a viewer that stops reading is dropped.
#include "TestRunSupport.h"
#include "WebFixture.h"

#include "studio/document/TPanelPage.h"

#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace {

using TestRunSupport::waitFor;

class WebRefusalTest : public WebFixture {
protected:
    // SetUp calls this on the finished object, so these limits reach the server before it listens.
    TWebViewServer::Limits limits() const override
    {
        TWebViewServer::Limits l;
        // Well under the two seconds send() waits, so a request that never ends is cut off while
        // the test still watches.
        l.http.requestTimeoutMs = 400;
        // Small enough for a viewer that reads nothing to pass it after a modest number of frames.
        l.maxViewerBacklog = 8 * 1024;
        return l;
    }

    struct Exchange {
        QByteArray answer;
        bool closed = false;
    };
    // Sends the bytes (in pieces, as a client would) and collects the answer until the server
    // closes the connection or two seconds pass.
    Exchange send(const QByteArray& request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, web->port());
        waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; });
        Exchange exchange;
        // The body of 1000000 bytes takes 16 pieces of 64 KiB. The loop stops early once the
        // server closes, which it may do long before the last piece.
        for (qsizetype at = 0; at < request.size() && socket.state() == QAbstractSocket::ConnectedState; at += 65536) {
            socket.write(request.mid(at, 65536));
            waitFor([&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; }, 2000);
        }
        // Running out of time is no failure here: a connection the server keeps open just comes
        // back with closed false.
        waitFor([&] {
            exchange.answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 2000);
        exchange.answer += socket.readAll();
        exchange.closed = socket.state() == QAbstractSocket::UnconnectedState;
        return exchange;
    }

    // A viewer that sends one message and is closed for it: the close code.
    int closeCodeAfter(const std::function<void(QWebSocket&)>& misbehave)
    {
        QWebSocket socket;
        // 0 stands for "not closed in time" and -1 for "never connected". Neither is an expected
        // close code, so both fail the caller's comparison.
        int code = 0;
        QObject::connect(&socket, &QWebSocket::disconnected, [&] { code = socket.closeCode(); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(web->port())));
        if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return -1;
        // Sent only once connected, since a message needs the finished WebSocket handshake.
        misbehave(socket);
        waitFor([&] { return code != 0; }, 3000);
        return code;
    }
};

TEST_F(WebRefusalTest, BadHttpRequestsAreRefused)
{
    const QByteArray host = "Host: 127.0.0.1\r\n";
    const struct {
        const char* name;
        QByteArray request;
        QByteArray status;  // the start of the answer; empty: none
    } cases[] = {
        {"not HTTP", "GARBAGE\r\n\r\n", ""},
        {"header too large", "GET / HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(64 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 413"},
        {"body too large", "POST / HTTP/1.1\r\n" + host + "Content-Length: 1000000\r\n\r\n" + QByteArray(1000000, 'b'),
         "HTTP/1.1 413"},
        {"unknown path", "GET /etc/passwd HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
        {"no such method", "DELETE / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
        {"WebSocket elsewhere", "GET /other HTTP/1.1\r\n" + host +
                                    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         "HTTP/1.1 404"},
        {"request that never ends", "GET / HTTP/1.1\r\n" + host, ""},
    };
    for (const auto& c : cases) {
        const Exchange exchange = send(c.request);
        // An empty status accepts silence as well as an error answer; only a 2xx answer fails.
        if (c.status.isEmpty()) {
            EXPECT_FALSE(exchange.answer.startsWith("HTTP/1.1 2")) << c.name;
        } else {
            EXPECT_TRUE(exchange.answer.startsWith(c.status)) << c.name << ": " << exchange.answer.left(40).toStdString();
        }
        // A 404 answers a well-formed request, so its connection may stay open for the next one.
        // The other rows must end in a close, the unfinished request through the 400 ms timeout.
        if (c.status != "HTTP/1.1 404") {
            EXPECT_TRUE(exchange.closed) << c.name;
        }
    }
    // The viewer page itself is still served, and the panel still follows its PLC.
    EXPECT_TRUE(send("GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n").answer.startsWith("HTTP/1.1 200"));
    plc.setRegister(valueRegister, 31);
    EXPECT_TRUE(panelShows("value", 31));
}

TEST_F(WebRefusalTest, BadWebSocketMessagesCloseTheSocket)
{
    // The returned sender holds its own copy of the JSON, because the temporary passed in is gone
    // by the time the loop below runs it.
    const auto text = [](const QByteArray& json) {
        return [json](QWebSocket& socket) { socket.sendTextMessage(QString::fromUtf8(json)); };
    };
    // The codes tell the refusals apart: 1002 for a message that makes no sense, 1003 for a binary
    // one, 1009 for one too large and 1008 for missing or wrong authority. The click is aimed 10
    // pixels right of and below the corner at which SetUp adds the "set" button, so accepting it
    // could write 77. The wrong token differs from the real one in its last character only.
    const struct {
        const char* name;
        std::function<void(QWebSocket&)> misbehave;
        int closeCode;
    } cases[] = {
        {"not JSON", text("{\"type\": "), 1002},
        {"unknown message", text("{\"type\": \"reboot\"}"), 1002},
        {"JSON that is no object", text("[1, 2]"), 1002},
        {"binary message", [](QWebSocket& s) { s.sendBinaryMessage("\x01\x02"); }, 1003},
        {"message too large", text("{\"type\": \"click\", \"pad\": \"" + QByteArray(10000, 'p') + "\"}"), 1009},
        {"click without the token", text("{\"type\": \"click\", \"x\": 20, \"y\": 70}"), 1008},
        {"value without the token", text("{\"type\": \"value\", \"object\": 2, \"page\": 1, \"text\": \"5\"}"), 1008},
        {"wrong token", text("{\"type\": \"control\", \"token\": \"tok-4f1c9f\"}"), 1008},
        {"token of another type", text("{\"type\": \"control\", \"token\": 12}"), 1008},
    };
    for (const auto& c : cases)
        EXPECT_EQ(closeCodeAfter(c.misbehave), c.closeCode) << c.name;
    // Neither the click nor the value sent without a token got through to the PLC.
    EXPECT_EQ(plc.registerValue(writtenRegister), 0);
    // The server may notice a disconnect later than the client does, so the count is polled.
    EXPECT_TRUE(waitFor([&] { return web->viewerCount() == 0; }));
    plc.setRegister(valueRegister, 32);
    EXPECT_TRUE(panelShows("value", 32));
}

// Two viewers share the server, one reading normally and one never reading. Repaints go on until
// the server drops the second, then a new value must still reach the first.
TEST_F(WebRefusalTest, AViewerThatStopsReadingIsDroppedAndOthersGoOn)
{
    QWebSocket healthy;
    int healthyFrames = 0;
    QObject::connect(&healthy, &QWebSocket::binaryMessageReceived, [&] { ++healthyFrames; });
    healthy.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(web->port())));

    // A client with a tiny receive window that takes the handshake and then reads nothing.
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect(), so the connection starts with the small window. The system may round
    // the size up.
    const int small = 2048;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(web->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This blocking call returns even if the server has not accepted yet, since the kernel
    // completes the TCP handshake for a listening socket.
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QByteArray upgrade = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    // The upgrade is written by hand because a QWebSocket would go on reading by itself. The
    // server's reply stays unread too.
    ASSERT_EQ(::send(stalled, upgrade.constData(), std::size_t(upgrade.size()), 0), upgrade.size());
    ASSERT_TRUE(waitFor([&] { return web->viewerCount() == 2; }));

    // Every repaint of the whole page goes to both; the stalled one falls behind.
    for (int i = 0; i < 4000 && web->viewerCount() == 2; ++i) {
        // update() only schedules a repaint; the wait after it lets the event loop paint and send.
        // The 4000 rounds bound the test at a little over 8 seconds of waiting if nobody is
        // dropped.
        runtime->page()->update();
        QTest::qWait(2);
    }
    // Exactly one left: 2 would mean the stalled viewer was kept, 0 that the healthy one went with
    // it.
    EXPECT_EQ(web->viewerCount(), 1);
    // Taken after the drop, so only frames sent from here on count.
    const int before = healthyFrames;
    plc.setRegister(valueRegister, 33);
    EXPECT_TRUE(panelShows("value", 33));
    EXPECT_TRUE(waitFor([&] { return healthyFrames > before; }));
    ::close(stalled);
}

}  // namespace
