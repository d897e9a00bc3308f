// examples/controls.vtn in test run against plcsim: its charts, check boxes and radio buttons
// show the simulator's registers and bits, and clicks change them there.
#include "ChildProcess.h"
#include "StudioPeerRun.h"

#include "studio/designer/TDesignerWindow.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/radio/TRadioButtonObject.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the first object of type T with this caption, or null when there is none. The cast is
// tested first, since fields() can be read only through an object that really is a T.
template <class T>
T* find(TPanelPage& page, const std::string& caption)
{
    for (TPanelObject* object : page.objects())
        if (auto* o = dynamic_cast<T*>(object); o && o->fields().caption == caption)
            return o;
    return nullptr;
}

// The value plcsim answers to "get ...", as text.
std::string ask(ChildProcess& plcsim, const std::string& what)
{
    plcsim.send("get " + what);
    const std::string out = plcsim.output();
    // The search runs from the end, so the latest answer counts when earlier ones stand before it.
    // In "VALUE 0" with its line feed, at is 0 and the line feed is at 7, so one character is
    // taken from position 6.
    const auto at = out.rfind("VALUE ");
    return at == std::string::npos ? std::string() : out.substr(at + 6, out.find('\n', at) - at - 6);
}

TEST(ControlsExampleRun, ShowsAndWritesTheSimulatorsValues)
{
    // The kinds are registered before the window loads a page made of them.
    TStudioKinds::registerAll();
    TScriptedInteraction interaction;
    QTemporaryDir dir;
    const QString example =
        qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/controls.vtn");
    TDesignerWindow window({example}, dir.filePath("s.ini").toStdString());
    window.show();
    TPanelPage& page = *window.page();
    auto* registers = dynamic_cast<TLineChart*>(page.findObjectByName("registers"));
    auto* pump = find<TCheckBoxObject>(page, "Pump running");
    auto* valve = find<TCheckBoxObject>(page, "Valve closed");
    auto* off = find<TRadioButtonObject>(page, "Off");
    auto* automatic = find<TRadioButtonObject>(page, "Automatic");
    ASSERT_TRUE(registers && pump && valve && off && automatic);

    // Port 0 leaves the choice to the system, so runs side by side do not collide; the port really
    // used is asked for below.
    ChildProcess plcsim({PLCSIM, "modbus", "--port", "0"}, "LISTENING");
    ASSERT_NE(plcsim.port(), 0);
    // The values set next must hold still until they are compared, so the animation is switched
    // off first.
    plcsim.send("animate off");
    plcsim.send("reg 0 100");
    plcsim.send("reg 1 900");
    plcsim.send("reg 30 2");
    plcsim.send("coil 1 1");
    plcsim.send("coil 2 0");
    // Declared after plcsim and therefore destroyed before it: the channel is shut down while the
    // simulator still answers.
    StudioPeerRun run(page, page.commParams(0).protocol, plcsim.port());
    ASSERT_EQ(run.failure(), "");
    run.registerObjects();
    // Values and marks come in by polling, each in its own time, so one condition waits for all of
    // them.
    ASSERT_TRUE(run.cycleUntil([&] {
        return registers->samples()[1].valid && registers->samples()[1].value == 900 && pump->markState() &&
               valve->markState() && automatic->markState();
    }));
    EXPECT_EQ(registers->samples()[0].value, 100);
    EXPECT_FALSE(off->markState());

    QTest::mouseClick(off->control(), Qt::LeftButton);
    // Asked without a cycle in between, so the write must have reached the simulator by the time
    // the click returns. The marks, in contrast, need further cycles to read the new values back.
    EXPECT_EQ(ask(plcsim, "reg 30"), "0");
    QTest::mouseClick(pump->control(), Qt::LeftButton);
    EXPECT_EQ(ask(plcsim, "coil 1"), "0");
    EXPECT_TRUE(run.cycleUntil([&] { return off->markState() && !automatic->markState() && !pump->markState(); }));
    EXPECT_TRUE(interaction.messages().empty());
}

}  // namespace
