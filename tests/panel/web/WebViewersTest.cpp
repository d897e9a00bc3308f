// Many browsers at once: the page is drawn once per change, whatever the number of viewers.
#include "TestRunSupport.h"
#include "WebFixture.h"

#include <QTest>
#include <QWebSocket>

namespace {

using TestRunSupport::waitFor;

class WebViewersTest : public WebFixture {};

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
        QObject::connect(&v->socket, &QWebSocket::binaryMessageReceived, [v](const QByteArray& message) {
            ++v->frames;
            v->last = message;
        });
        v->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(web->port())));
        viewers.push_back(std::move(viewer));
    }
    const auto everyViewerHas = [&](int frames) {
        return std::all_of(viewers.begin(), viewers.end(), [frames](const auto& v) { return v->frames >= frames; });
    };
    ASSERT_TRUE(waitFor([&] { return everyViewerHas(1) && web->viewerCount() == 50; }, 10000));
    // What the page painted while the viewers came has gone out by now.
    QTest::qWait(300);
    const int drawnBefore = web->frames().renders();
    std::vector<int> framesBefore;
    for (const auto& v : viewers)
        framesBefore.push_back(v->frames);

    plc.setRegister(valueRegister, 999);
    ASSERT_TRUE(panelShows("value", 999));
    ASSERT_TRUE(waitFor([&] {
        for (std::size_t i = 0; i < viewers.size(); ++i)
            if (viewers[i]->frames <= framesBefore[i])
                return false;
        return true;
    }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(web->frames().renders() - drawnBefore, 1);
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        EXPECT_EQ(viewers[i]->frames, framesBefore[i] + 1);
        EXPECT_EQ(viewers[i]->last, viewers.front()->last);
    }
}

}  // namespace
