// The web view in a real headless chromium: the live page, a change followed, and control with
// and without the token.
#include "HeadlessBrowser.h"
#include "TestRunSupport.h"
#include "WebFixture.h"

#include <QJsonArray>
#include <QTest>


namespace {

using TestRunSupport::waitFor;

class WebBrowserTest : public WebFixture {
protected:
    void open()
    {
        browser = std::make_unique<HeadlessBrowser>(url());
        ASSERT_TRUE(browser->failure().isEmpty()) << browser->failure().toStdString();
        ASSERT_TRUE(waitFor([&] { return browser->evaluate(QStringLiteral("window.korvoView ? korvoView.frames : 0")).toInt() >= 1; },
                            20000));
    }
    // The browser's canvas shows the object as the panel's window does.
    bool browserShowsAsPanel(const std::string& name, int timeoutMs = 5000)
    {
        const QRect area = rectOf(name);
        return waitFor([&] { return browser->canvas().copy(area) == panelPicture().copy(area); }, timeoutMs);
    }
    // A viewport point of the canvas over the object.
    QPoint onCanvas(const std::string& name)
    {
        const QJsonArray corner = browser->evaluate(QStringLiteral(
            "(() => { const r = document.getElementById('panel').getBoundingClientRect(); return [r.left, r.top]; })()"))
                                      .toArray();
        return rectOf(name).center() + QPoint(corner[0].toInt(), corner[1].toInt());
    }
    bool evaluatesTrue(const QString& expression)
    {
        return waitFor([&] { return browser->evaluate(expression).toBool(); });
    }

    std::unique_ptr<HeadlessBrowser> browser;
};

TEST_F(WebBrowserTest, ShowsTheLivePageAndFollowsAChange)
{
    open();
    ASSERT_TRUE(panelShows("value", 0));
    EXPECT_TRUE(browserShowsAsPanel("value"));

    // How soon is bench/panel's to measure.
    plc.setRegister(valueRegister, 4321);
    ASSERT_TRUE(panelShows("value", 4321));
    EXPECT_TRUE(browserShowsAsPanel("value"));
}

TEST_F(WebBrowserTest, ATokenedClickWritesAndOneWithoutTheTokenDoesNot)
{
    open();
    const QPoint button = rectOf("set").center();
    // A page script that skips the token: the panel closes its socket and writes nothing.
    const int closeCode = browser->evaluate(QStringLiteral(
        "new Promise(done => { const s = new WebSocket('ws://' + location.host + '/ws');"
        " s.onopen = () => s.send(JSON.stringify({type: 'click', x: %1, y: %2}));"
        " s.onclose = e => done(e.code); })").arg(button.x()).arg(button.y())).toInt();
    EXPECT_EQ(closeCode, 1008);
    // The viewer's own click does nothing while it has no control.
    browser->click(onCanvas("set").x(), onCanvas("set").y());
    QTest::qWait(300);
    EXPECT_EQ(plc.registerValue(writtenRegister), 0);

    browser->evaluate(QStringLiteral("document.getElementById('token').value = '%1';"
                                     " document.getElementById('controlForm').requestSubmit(); true").arg(QString::fromLatin1(token)));
    ASSERT_TRUE(evaluatesTrue(QStringLiteral("korvoView.controls")));
    browser->click(onCanvas("set").x(), onCanvas("set").y());
    EXPECT_TRUE(waitFor([&] { return plc.registerValue(writtenRegister) == 77; }));

    // A value through the viewer's form, with the checks of the change-value dialog.
    browser->click(onCanvas("written").x(), onCanvas("written").y());
    ASSERT_TRUE(evaluatesTrue(QStringLiteral("document.getElementById('valueDialog').open")));
    browser->evaluate(QStringLiteral("document.getElementById('valueText').value = '12x';"
                                     " document.getElementById('valueOk').click(); true"));
    EXPECT_TRUE(evaluatesTrue(QStringLiteral("document.getElementById('valueError').textContent.includes('12x')")));
    EXPECT_TRUE(browser->evaluate(QStringLiteral("document.getElementById('valueDialog').open")).toBool());
    EXPECT_EQ(plc.registerValue(writtenRegister), 77);
    browser->evaluate(QStringLiteral("document.getElementById('valueText').value = '123';"
                                     " document.getElementById('valueOk').click(); true"));
    EXPECT_TRUE(waitFor([&] { return plc.registerValue(writtenRegister) == 123; }));
    EXPECT_TRUE(evaluatesTrue(QStringLiteral("!document.getElementById('valueDialog').open")));
}

}  // namespace
