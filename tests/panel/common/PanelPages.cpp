/*
 * Builds pages in memory for the panel tests, writes them as .vtn files and clicks on widgets. The
 * add functions hand back the new object so that a test can name or change it before save writes
 * the page.
 */
#include "PanelPages.h"

#include "TestRunSupport.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TPanelFile.h"

#include <QMouseEvent>
#include <QTest>

namespace PanelPages {

std::unique_ptr<TPanelPage> page(int port, int pollInterval)
{
    auto page = std::make_unique<TPanelPage>(nullptr);
    page->setPageSize(320, 240);
    TestRunSupport::setTcpChannel(*page, 0, "127.0.0.1", port, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    page->commParams(0).pollInterval = std::uint16_t(pollInterval);
    // The interval is marked as specified along with its value; the two are set together.
    page->commParams(0).specifiedMask |= TCommParams::specPollInterval;
    return page;
}

TButtonObject* addButton(TPanelPage& page, int x, int y, int action, const std::string& pageName,
                         const std::string& password)
{
    auto* button = new TButtonObject(&page, x, y);
    // fields gives a copy, so changes take effect only through setFields.
    TButtonFields f = button->fields();
    f.action = std::uint16_t(action);
    f.pageName = pageName;
    f.password = password;
    // The caption follows the target: a button to \"second\" reads \"second\", one without a page
    // reads \"Do\".
    f.text = pageName.empty() ? "Do" : pageName;
    button->setFields(f);
    return button;
}

TNumericVariable* addValue(TPanelPage& page, int x, int y, int address)
{
    TNumericVariable* value = TestRunSupport::addNumeric(page, x, y, address);
    TNumericFields f = value->numericFields();
    f.allowChange = true;
    value->setNumericFields(f);
    return value;
}

std::string save(TPanelPage& page, const QString& folder, const std::string& name)
{
    // Folder /tmp/x and name start give /tmp/x/start.vtn.
    const std::string path = (folder + QLatin1Char('/')).toStdString() + name + ".vtn";
    TPanelFile file;
    file.save(page, path);
    return path;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace PanelPages
