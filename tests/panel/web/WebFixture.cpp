/*
 * Puts a whole panel into one process for each test: a simulated PLC, a page saved to a temporary
 * folder, a runtime that loads it and a web view server on top. SetUp builds them in that order
 * because the page needs the PLC's port and the server takes the runtime by reference. The other
 * methods read the runtime's current page, so tests can compare it with what a browser gets.
 */
#include "WebFixture.h"

#include "PanelPages.h"
#include "TestRunSupport.h"

#include "studio/document/TPanelPage.h"

#include <QApplication>

void WebFixture::SetUp()
{
    ASSERT_TRUE(plc.start("127.0.0.1", 0)) << plc.errorText();
    plc.setAnimated(false);
    auto page = PanelPages::page(plc.port(), 20);
    PanelPages::addValue(*page, 10, 10, valueRegister)->setName("value");
    PanelPages::addButton(*page, 10, 60, TButtonActions::SetRegister)->setName("set");
    auto* set = dynamic_cast<TButtonObject*>(page->findObjectByName("set"));
    TButtonFields f = set->fields();
    f.reg = writtenRegister;
    f.value = 77;
    set->setFields(f);
    PanelPages::addValue(*page, 10, 140, writtenRegister)->setName("written");
    runtime = std::make_unique<TPanelRuntime>(TDeviceSettings());
    ASSERT_TRUE(runtime->start(PanelPages::save(*page, folder.path(), "start"), false));
    web = std::make_unique<TWebViewServer>(*runtime, QByteArray(token), limits());
    QString error;
    ASSERT_TRUE(web->listen(QHostAddress(QHostAddress::LocalHost), 0, error)) << error.toStdString();
    ASSERT_TRUE(panelShows("value", 0));
}

void WebFixture::TearDown()
{
    // The server refers to the runtime, so it has to go first.
    web.reset();
    runtime.reset();
    plc.stop();
}

QString WebFixture::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(web->port()).arg(path);
}

TNumericVariable* WebFixture::numeric(const std::string& name) const
{
    return runtime->page() ? dynamic_cast<TNumericVariable*>(runtime->page()->findObjectByName(name)) : nullptr;
}

QRect WebFixture::rectOf(const std::string& name) const
{
    return runtime->page()->findObjectByName(name)->pageRect();
}

QImage WebFixture::panelPicture() const
{
    TPanelPage* page = runtime->page();
    // Grabbing from the page origin makes picture coordinates match rectOf().
    return page->grab(QRect(page->pageOrigin(), QSize(page->pageWidth(), page->pageHeight())))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool WebFixture::panelShows(const std::string& name, int value, int timeoutMs) const
{
    return TestRunSupport::waitFor([&] {
        // Looked up again at each poll, so no pointer outlives a page change.
        TNumericVariable* object = numeric(name);
        return object && object->isValid() && object->lastValue() == value;
    }, timeoutMs);
}
