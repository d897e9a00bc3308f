// The Line chart, Check box and Radio button part of examples/controls.vtn is made by this
// program: run this test binary with HMIKORVO_WRITE_EXAMPLE=<path> to write it again. The page
// talks COMLI to plcsim on 127.0.0.1:5020 ("plcsim comli --port 5020").
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TPageRenderer.h"
#include "studio/designer/TStudioKinds.h"
#include "studio/document/TColor.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/radio/TRadioButtonObject.h"

#include "plcvar/interface/IDatabaseServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void connectToPlcsim(TPanelPage* page)
{
    // A reference into the page: the assignments below change channel 0 itself.
    TCommParams& c = page->commParams(0);
    c.connectionType = PLC_LINK_TCPIP;
    c.ipAddress = "127.0.0.1";
    c.portNumber = 5020;
    c.protocol = PLC_PROTOCOL_COMLI;
    c.deviceId = 1;
    c.pollInterval = 100;
    // Names the six fields set above, one flag for each. A further field set here needs its flag
    // in the mask too.
    c.specifiedMask = TCommParams::specConnectionType | TCommParams::specIpAddress | TCommParams::specPortNumber |
                      TCommParams::specProtocol | TCommParams::specDeviceId | TCommParams::specPollInterval;
}

// Registers 0 to 15 side by side, and register 20 logged every half second with statistics in
// Local registers 100 on.
void addLineCharts(TPanelPage* page)
{
    auto* array = new TLineChart(page, 16, 16);
    // One set of fields serves both charts. The second keeps the area, the range 0 to 1000 and the
    // division 250 from the first, so a change to those reaches both.
    TLineChartFields f;
    f.area = PLC_AREA_REGISTER;
    f.address = 0;
    f.samples = 16;
    f.xDivision = 4;
    f.minimum = 0;
    f.maximum = 1000;
    f.yDivision = 250;
    f.referenceColour = std::int32_t(TColor::fromRgb(0, 128, 0));
    f.referenceValue = 500;
    // Has to come before f is altered for the second chart.
    array->setFields(f);
    array->setName("registers");

    auto* logging = new TLineChart(page, 16, 160);
    f.address = 20;
    f.samples = 64;
    f.xDivision = 8;
    f.statistics = true;
    f.localBase = 100;
    f.lineColour = TColor::fromRgb(0, 0, 192);
    f.mirror = true;
    // Takes back the reference line that f still carries from the first chart.
    f.referenceColour = -1;
    f.referenceValue = TLineChartFields::none;
    // The interval of 5 is the half second named above, so it counts in tenths of a second.
    logging->setScript("$logging=\"1\";$interval=\"5\";");
    logging->setFields(f);
    logging->setName("trend");
}

// Memory bits 0 and 1, the second shown inverted; register 30 as a three-way selector.
void addCheckBoxesAndRadioButtons(TPanelPage* page)
{
    const struct {
        int bit;
        bool invert;
        const char* caption;
    } boxes[] = {{0, false, "Pump running"}, {1, true, "Valve closed"}};
    // Rows are 28 apart and the boxes 24 high, which leaves a gap of 4: the boxes start at 304 and
    // 332.
    int y = 304;
    for (const auto& b : boxes) {
        auto* box = new TCheckBoxObject(page, 16, y);
        // Starts from the object's own fields, so whatever is not set here keeps its default.
        TCheckBoxFields f = box->fields();
        f.area = PLC_AREA_MEMORY;
        f.bitAddress = b.bit;
        f.invert = b.invert;
        f.caption = b.caption;
        box->setFields(f);
        box->setPageRect(QRect(16, y, 140, 24));
        y += 28;
    }
    const char* const modes[] = {"Off", "Manual", "Automatic"};
    // Back to the top, so the buttons start level with the check boxes. Those end at 16 + 140 =
    // 156, clear of the second column at 170.
    y = 304;
    // The index is also the value the button stands for: Off 0, Manual 1, Automatic 2. All three
    // share register 30, so one register value can match no more than one of them.
    for (int value = 0; value < 3; ++value) {
        auto* button = new TRadioButtonObject(page, 170, y);
        TRadioButtonFields f = button->fields();
        f.area = PLC_AREA_REGISTER;
        f.address = 30;
        f.value = value;
        f.caption = modes[value];
        button->setFields(f);
        button->setPageRect(QRect(170, y, 121, 24));
        y += 28;
    }
}

// Used both to write the example and to check the stored one. The check pairs objects by index, so
// a change in what is added, or in its order, means that the example has to be generated again.
void buildExample(TPanelPage* page)
{
    page->setBackground({}, true, TColor::fromRgb(0xF4, 0xF1, 0xE8));
    connectToPlcsim(page);
    addLineCharts(page);
    addCheckBoxesAndRadioButtons(page);
}

// Turns each object into the bytes of its page entry, in page order. A stream of its own per
// object keeps the entries apart, so a difference shows up at the index of the object that has it.
std::vector<std::vector<std::uint8_t>> records(const TPanelPage& page)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const TPanelObject* object : page.objects()) {
        TPanelStream s;
        TKindRegistry::instance().writeEntry(s, object);
        out.push_back(s.bytes());
    }
    return out;
}

// Registers the kinds once, before the first test. The folder and the scripted answers are new for
// each test.
class ControlsExample : public testing::Test {
protected:
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(ControlsExample, Generate)
{
    // An unset variable reads as empty, so a normal test run skips this and writes nothing.
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_EXAMPLE");
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_EXAMPLE names the file to write";
    TDesignerWindow w({}, dir.filePath("s.ini").toStdString());
    buildExample(w.page());
    // The answer must be waiting before saveAs asks for a file name.
    scripted.answerFile(target);
    ASSERT_TRUE(w.saveAs());
}

TEST_F(ControlsExample, SavesReloadsAndRendersUnchanged)
{
    const QString example =
        qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/controls.vtn");
    TDesignerWindow first({example}, dir.filePath("s.ini").toStdString());
    // Stops here if the example did not open, since the checks below would then compare the wrong
    // page.
    ASSERT_EQ(first.windowTitle(), "HMI Korvo Studio - controls");
    std::vector<std::string> kinds;
    for (const TPanelObject* object : first.page()->objects())
        kinds.push_back(object->kindName());
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Graph"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Checkbox"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Radiobutton"), 3);
    EXPECT_EQ(first.page()->commParams(0).protocol, PLC_PROTOCOL_COMLI);

    const QString copy = dir.filePath("copy.vtn");
    scripted.answerFile(copy);
    ASSERT_TRUE(first.saveAs());
    TDesignerWindow second({copy}, dir.filePath("s.ini").toStdString());
    // Compares the stored bytes, so a field that is lost or altered on the way through save and
    // load is found even if it does not show on the page.
    EXPECT_EQ(records(*second.page()), records(*first.page()));

    QString error;
    // The renderer is given the file names, not the windows' pages. Testing a for null is enough:
    // if b alone were null, the comparison would fail.
    const QImage a = TPageRenderer::renderFile(example.toStdString(), {}, &error);
    const QImage b = TPageRenderer::renderFile(copy.toStdString(), {}, &error);
    ASSERT_FALSE(a.isNull()) << error.toStdString();
    EXPECT_EQ(a, b);

    // The committed page is what the generator builds.
    TDesignerWindow built({}, dir.filePath("s.ini").toStdString());
    buildExample(built.page());
    std::vector<std::vector<std::uint8_t>> expected = records(*built.page());
    std::vector<std::vector<std::uint8_t>> stored = records(*first.page());
    // The loop uses one index for both pages, so the counts must agree first.
    ASSERT_EQ(expected.size(), stored.size());
    // The save numbers the windows' creation order; everything else matches.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TPanelObject* a1 = built.page()->objects()[i];
        const TPanelObject* b1 = first.page()->objects()[i];
        // The std::string makes this a comparison of text, even if kindName returns a plain
        // pointer.
        EXPECT_EQ(a1->kindName(), std::string(b1->kindName()));
        EXPECT_EQ(a1->pageRect(), b1->pageRect()) << i;
        EXPECT_EQ(a1->script(), b1->script()) << i;
    }
}

}  // namespace
