// Many browsers at once: the page is drawn once per change, whatever the number of viewers.
#include "PanelPages.h"
#include "TestRunSupport.h"
#include "WebFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

namespace {

using TestRunSupport::waitFor;

class WebViewersTest : public WebFixture {};

// Kept behind a pointer or in one place, because a QWebSocket cannot be moved and the handlers
// refer to the viewer by address.
struct Viewer {
    QWebSocket socket;
    int frames = 0;
    QByteArray last;
};

TEST_F(WebViewersTest, FiftyViewersGetEveryChangeFromOneDrawing)
{
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < 50; ++i) {
        auto viewer = std::make_unique<Viewer>();
        Viewer* v = viewer.get();
        // Captures the plain pointer, which stays valid when the unique_ptr moves into the vector.
        QObject::connect(&v->socket, &QWebSocket::binaryMessageReceived, [v](const QByteArray& message) {
            ++v->frames;
            v->last = message;
        });
        v->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(web->port())));
        viewers.push_back(std::move(viewer));
    }
    // At least, not exactly: viewers join at different times and may have had different numbers of
    // frames.
    const auto everyViewerHas = [&](int frames) {
        return std::all_of(viewers.begin(), viewers.end(), [frames](const auto& v) { return v->frames >= frames; });
    };
    ASSERT_TRUE(waitFor([&] { return everyViewerHas(1) && web->viewerCount() == 50; }, 10000));
    // What the page painted while the viewers came has gone out by now.
    QTest::qWait(300);
    // Read after the quiet wait, as a late paint would otherwise be counted as part of the change.
    const int drawnBefore = web->frames().renders();
    std::vector<int> framesBefore;
    for (const auto& v : viewers)
        framesBefore.push_back(v->frames);

    plc.setRegister(valueRegister, 999);
    ASSERT_TRUE(panelShows("value", 999));
    // Each viewer is measured against its own earlier count.
    ASSERT_TRUE(waitFor([&] {
        for (std::size_t i = 0; i < viewers.size(); ++i)
            if (viewers[i]->frames <= framesBefore[i])
                return false;
        return true;
    }, 10000));
    // Gives a second, unwanted drawing time to show up before the exact counts are checked.
    QTest::qWait(300);
    EXPECT_EQ(web->frames().renders() - drawnBefore, 1);
    // One new frame each, with the same bytes as the first viewer's, shows that the single drawing
    // was shared.
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        EXPECT_EQ(viewers[i]->frames, framesBefore[i] + 1);
        EXPECT_EQ(viewers[i]->last, viewers.front()->last);
    }
}

TEST_F(WebViewersTest, APageChangeReachesTheViewersWithTheNewPageWhole)
{
    auto other = PanelPages::page(plc.port(), 20);
    // Both sizes stay below 256, so each fits the low byte of its u16 in the tile check at the
    // end.
    other->setPageSize(200, 120);
    PanelPages::addValue(*other, 10, 10, valueRegister)->setName("value");
    // Saved beside the start page under the name that changePage() is given below.
    PanelPages::save(*other, folder.path(), "other");

    Viewer viewer;
    QStringList texts;
    QObject::connect(&viewer.socket, &QWebSocket::textMessageReceived, [&](const QString& text) { texts << text; });
    QObject::connect(&viewer.socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray& message) {
        ++viewer.frames;
        viewer.last = message;
    });
    viewer.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(web->port())));
    // The first page must have arrived before the change, so that the second text belongs to the
    // new page.
    ASSERT_TRUE(waitFor([&] { return viewer.frames >= 1; }));
    ASSERT_TRUE(runtime->changePage("other"));
    ASSERT_TRUE(waitFor([&] { return texts.size() >= 2; }));
    const QJsonObject hello = QJsonDocument::fromJson(texts.last().toUtf8()).object();
    EXPECT_EQ(hello.value(QStringLiteral("type")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(hello.value(QStringLiteral("width")).toInt(), 200);
    EXPECT_EQ(hello.value(QStringLiteral("height")).toInt(), 120);
    EXPECT_EQ(hello.value(QStringLiteral("title")).toString(), QStringLiteral("other"));
    // One tile that covers the whole new page: u8 1, u16 count, then x, y, width, height.
    ASSERT_TRUE(waitFor([&] {
        // The header takes 1 + 2 + 4 * 2 = 11 bytes, so a longer message also carries picture
        // data. Numbers are little-endian: x starts at byte 3, y at 5, width at 7 and height at 9.
        // Without uchar, 200 would read as -56 where char is signed.
        const QByteArray& m = viewer.last;
        return m.size() > 11 && uchar(m[7]) == 200 && uchar(m[9]) == 120 && m[3] == 0 && m[5] == 0;
    }));
}

}  // namespace
