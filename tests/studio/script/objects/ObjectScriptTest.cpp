/*
 * Compiles short scripts on the objects of a small page, runs them and compares the property
 * writes that reach each object. A test sets the script, compiles it through the object's
 * TObjectScript and only then runs it; the test objects supply the values read and keep the writes
 * in order. Where a TScriptedInteraction exists, it collects the messages a compile would show.
 * The last test goes through scriptCycle of a text object instead, where channel and mode decide
 * whether the script runs.
 */
#include "TScriptTestObject.h"

#include "platform/WinTypes.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/text/TTextObject.h"
#include "studio/script/TScriptSymbol.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Writes = std::vector<std::pair<int, int>>;

// The order of the members matters: the page is built on owner, and the objects are built on the
// page. The kind "LED" can be addressed by scripts, "other" cannot.
struct Page {
    QWidget owner;
    TPanelPage* page = new TPanelPage(&owner, "page", TPanelPage::TestRunMode);
    TScriptTestObject* self = new TScriptTestObject(page, "self", "LED");
    TScriptTestObject* lamp = new TScriptTestObject(page, "lamp", "LED");
    TScriptTestObject* frame = new TScriptTestObject(page, "frame", "other");
};

TEST(ObjectScript, compiledCodeReadsAndWritesObjectsOfThePage)
{
    Page p;
    TScriptedInteraction interaction;
    // The script reads 5 here and firstScan counts as 1, so it writes 5 + 1 * 10 = 15.
    p.lamp->values[keyword_intValue] = 5;
    p.page->setFirstScan(true);
    p.self->setScript("Lamp follows.\r\n$ intValue = lamp.intValue + firstScan * 10; $ lamp.show = 0;");
    TObjectScript& script = p.self->objectScript();
    ASSERT_TRUE(script.compile(*p.self));
    ASSERT_TRUE(script.hasCode());
    // Shown first, so that the hidden state checked below can only come from the script's show =
    // 0.
    p.lamp->show();
    script.run(*p.self);
    EXPECT_EQ(p.self->writes, (Writes{{keyword_intValue, 15}}));
    EXPECT_EQ(p.lamp->writes, (Writes{{keyword_show, 0}}));
    EXPECT_TRUE(p.lamp->isHidden());
    EXPECT_TRUE(interaction.messages().empty());
}

TEST(ObjectScript, failedCompileShowsTheMessageAndLeavesNoCode)
{
    Page p;
    TScriptedInteraction interaction;
    p.self->setScript("$ show = 1;");
    // This compile must succeed, so that the missing code after the next one proves that a failure
    // also drops earlier code.
    ASSERT_TRUE(p.self->objectScript().compile(*p.self));
    // Frames are not reachable by name from scripts.
    p.self->setScript("$ show = 1;\r\n$ frame.show = 0;");
    EXPECT_FALSE(p.self->objectScript().compile(*p.self));
    EXPECT_FALSE(p.self->objectScript().hasCode());
    const auto shown = interaction.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(),
              "Script compilation error in object 'self'.\r\nError 204: Object not found in position 3 in line 2");
    EXPECT_EQ(shown[0].caption, "HMI Korvo Studio");
    EXPECT_EQ(shown[0].style, unsigned(MB_OK | MB_ICONSTOP));
}

TEST(ObjectScript, scriptWithoutStatementsCompilesToNoCode)
{
    Page p;
    // A $ followed by a setting in this form is not a statement, so the compile succeeds with
    // nothing to run.
    p.self->setScript("$registerOffset=\"4\"; just a note");
    EXPECT_TRUE(p.self->objectScript().compile(*p.self));
    EXPECT_FALSE(p.self->objectScript().hasCode());
}

TEST(ObjectScript, objectsGoneOrOfOtherKindsReadZeroAndIgnoreWrites)
{
    Page p;
    p.lamp->values[keyword_intValue] = 7;
    p.self->setScript("$ lamp.intValue = 1; $ intValue = lamp.intValue + 1;");
    ASSERT_TRUE(p.self->objectScript().compile(*p.self));
    // Deleted between compile and run: the code has to cope with an object that has gone since.
    // The read gives 0, so the script writes 0 + 1 = 1.
    delete p.lamp;
    p.self->objectScript().run(*p.self);
    EXPECT_EQ(p.self->writes, (Writes{{keyword_intValue, 1}}));

    // The own object of a kind scripts cannot address gets no writes either.
    p.frame->setScript("$ show = 0;");
    // The compile accepts the object's own property; it is the run that drops the write.
    ASSERT_TRUE(p.frame->objectScript().compile(*p.frame));
    p.frame->objectScript().run(*p.frame);
    EXPECT_TRUE(p.frame->writes.empty());
}

TEST(ObjectScript, textObjectRunsItsScriptOncePerCycleOnlyOnARunningPage)
{
    Page p;
    TScriptedInteraction interaction;
    auto* label = new TTextObject(p.page, 0, 0);
    label->setScript("$ lamp.intValue = firstScan * 10 + pulse1Hz; $ enable = firstScan;");
    ASSERT_TRUE(label->compileScript());
    p.page->setFirstScan(true);
    p.page->setPulse1Hz(true);
    // Eight channels are offered but one write is expected, 1 * 10 + 1 = 11. A script run per
    // channel would leave eight.
    for (int channel = 0; channel < 8; ++channel)
        label->scriptCycle(channel, nullptr, 2);
    EXPECT_EQ(p.lamp->writes, (Writes{{keyword_intValue, 11}}));
    EXPECT_TRUE(label->isEnabled());

    p.page->setFirstScan(false);
    p.page->setPulse1Hz(false);
    label->scriptCycle(0, nullptr, 1); // designer: scripts stay still
    EXPECT_EQ(p.lamp->writes.size(), 1u);
    // Mode 0 runs the script as mode 2 did. Both flags are off now, so it writes 0 and disables
    // the label.
    label->scriptCycle(0, nullptr, 0);
    EXPECT_EQ(p.lamp->writes, (Writes{{keyword_intValue, 11}, {keyword_intValue, 0}}));
    EXPECT_FALSE(label->isEnabled());
    EXPECT_TRUE(interaction.messages().empty());
}

} // namespace
