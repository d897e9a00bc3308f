// examples/panel/ (start.vtn and details.vtn) is made by this program: run this test binary with
// HMIKORVO_WRITE_PANEL_EXAMPLES=<folder> to write the pages again. Like the demo, they talk to
// plcsim's Modbus slave on 127.0.0.1:5020.
#include "PanelPages.h"
#include "TestRunSupport.h"

#include "modbus/ModbusSimulator.h"
#include "panel/runtime/TPanelRuntime.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/text/TTextObject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace TButtonActions;
using TestRunSupport::waitFor;

// The port the example pages are saved with; the test of the committed pages checks for it before
// it swaps in a free one.
constexpr int simulatorPort = 5020;

// Takes the height as a positive number and stores it negated, so 14 becomes -14. The fit comes
// after setFields because the size depends on the font set there.
void label(TPanelPage& page, int x, int y, const char* text, int height = 14, int weight = 400)
{
    auto* object = new TTextObject(&page, x, y);
    TTextFields f = object->fields();
    f.text = text;
    f.font.faceName = "Arial";
    f.font.height = -height;
    f.font.weight = weight;
    object->setFields(f);
    object->fitToText(text, TTextObject::fitWidth | TTextObject::fitHeight);
}

// Values share the column at x = 200. The name matters beyond looks, since findObjectByName is how
// writeExamples and the test reach the object later.
TNumericVariable* value(TPanelPage& page, int y, const char* name, int address)
{
    TNumericVariable* object = TestRunSupport::addNumeric(page, 200, y, address);
    object->setName(name);
    TLogFont font;
    font.faceName = "Arial";
    font.height = -14;
    font.weight = 700;
    object->setFont(font);
    object->setPageRect(QRect(200, y, 100, 20));
    return object;
}

TButtonObject* button(TPanelPage& page, int x, int y, const char* text, int action, const char* pageName = "")
{
    // addButton captions the button with its page name or \"Do\"; the caption is replaced below,
    // so a button can read \"Overview\" and still lead to \"start\".
    TButtonObject* b = PanelPages::addButton(page, x, y, action, pageName);
    TButtonFields f = b->fields();
    f.text = text;
    b->setFields(f);
    b->setPageRect(QRect(x, y, 110, 40));
    return b;
}

// The frame common to both examples. They share one channel setup, poll interval included, which
// lets the runtime keep its connection when it changes between them.
std::unique_ptr<TPanelPage> page(const char* title)
{
    auto page = std::make_unique<TPanelPage>(nullptr);
    page->setPageSize(400, 260);
    page->setBackground({}, true, TColor::fromRgb(0xEE, 0xF2, 0xF6));
    TestRunSupport::setTcpChannel(*page, 0, "127.0.0.1", simulatorPort);
    page->commParams(0).pollInterval = 250;
    page->commParams(0).specifiedMask |= TCommParams::specPollInterval;
    label(*page, 16, 12, title, 20, 700);
    return page;
}

void writeExamples(const QString& folder, int port)
{
    auto start = page("Panel: overview");
    label(*start, 16, 60, "Counter, register 0");
    value(*start, 60, "counter", 0);
    label(*start, 16, 88, "Sine, register 1");
    value(*start, 88, "sine", 1);
    // The test below clicks the button that findChild gives first and expects to land on the
    // details page, so Details is added before Options.
    button(*start, 16, 200, "Details", ChangePanel, "details");
    button(*start, 140, 200, "Options", ShowOptionsMenu);
    auto details = page("Panel: details");
    label(*details, 16, 60, "Set point, register 2");
    value(*details, 60, "setPoint", 2)->setScript("$title=\"Set point\";");
    // The pointer from value went straight into setScript, so the object is looked up again by
    // name. Of the three values only the set point may be changed by the operator.
    TNumericFields f = qobject_cast<TNumericVariable*>(details->findObjectByName("setPoint"))->numericFields();
    f.allowChange = true;
    qobject_cast<TNumericVariable*>(details->findObjectByName("setPoint"))->setNumericFields(f);
    label(*details, 16, 100, "Back to the overview after 30 s without a touch.", 12);
    button(*details, 16, 200, "Overview", ChangePanel, "start");
    // Turns on the return after 30 s that the label above announces; the two numbers have to
    // agree.
    details->setProperties({true, 30});
    // page put in simulatorPort, so the requested port is written over it before saving.
    for (TPanelPage* p : {start.get(), details.get()})
        p->commParams(0).portNumber = std::uint16_t(port);
    PanelPages::save(*start, folder, "start");
    PanelPages::save(*details, folder, "details");
}

TEST(PanelExamples, Generate)
{
    // Without the variable the test is skipped, so an ordinary run leaves the pages in the source
    // tree untouched.
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_PANEL_EXAMPLES");
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_PANEL_EXAMPLES names the folder to write";
    writeExamples(target, simulatorPort);
}

TEST(PanelExamples, CommittedPagesRunAndChangeWithOneConnection)
{
    // The source folder comes from the environment, so the test reads the pages as committed and
    // not a copy it has just generated.
    const QString examples = qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/panel");
    // The committed pages, pointed at a simulator on a free port: the fixed one may be taken.
    ModbusSimulator sim;
    // Port 0 asks for any free port; sim.port() tells which one it became.
    ASSERT_TRUE(sim.start("127.0.0.1", 0));
    QTemporaryDir folder;
    for (const char* name : {"start", "details"}) {
        TPanelStream stream;
        ASSERT_TRUE(stream.openForReading((examples + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".vtn")).toStdString()));
        QString refusal;
        // readPage hands over a raw pointer, which the unique_ptr takes so that the page is freed
        // at the end of each turn.
        std::unique_ptr<TPanelPage> committed(TPanelFile::readPage(stream, nullptr, refusal));
        ASSERT_TRUE(committed) << name << refusal.toStdString();
        // Checked before the port is replaced, so a page committed with some other port fails
        // here.
        EXPECT_EQ(committed->commParams(0).portNumber, simulatorPort);
        committed->commParams(0).portNumber = std::uint16_t(sim.port());
        // Both pages keep their names and lie side by side, so that the Details button finds its
        // target in the temporary folder.
        PanelPages::save(*committed, folder.path(), name);
    }
    TScriptedInteraction messages;
    TPanelRuntime runtime{TDeviceSettings()};
    ASSERT_TRUE(runtime.start(folder.filePath(QStringLiteral("start.vtn")).toStdString(), false));
    // Looks the object up anew on each call, because the page changes during the test and may be
    // absent for a moment.
    const auto valid = [&](const char* name) {
        auto* object = runtime.page() ? qobject_cast<TNumericVariable*>(runtime.page()->findObjectByName(name)) : nullptr;
        return object && object->isValid();
    };
    // A valid reading shows that the channel is up before the click changes the page.
    ASSERT_TRUE(waitFor([&] { return valid("counter"); }));
    PanelPages::click(runtime.page()->findChild<TButtonObject*>());
    ASSERT_TRUE(waitFor([&] { return valid("setPoint"); }));
    // Both pages have delivered values by now, so a count of 1 means that the second one reused
    // the connection of the first.
    EXPECT_EQ(sim.connectionCount(), 1);
    // A page or channel that could not be used would have left a message here.
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
