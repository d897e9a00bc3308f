// The example page examples/controls.vtn is made by this program: run this test binary with
// HMIKORVO_WRITE_EXAMPLE=<path> and --gtest_filter=ControlsExamplePage.Generate to write it again.
#include "ControlsExample.h"

#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TPageRenderer.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TPanelObject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Two tests work on one example page: the first builds it in a designer window and saves it to a
// path from the environment, the second opens the committed file, saves a copy and compares both.
// Objects are compared as entry bytes, which records() collects in page order, and whole pages as
// rendered images. The scripted interaction supplies the file name, so answerFile has to come
// before saveAs.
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

class ControlsExamplePage : public testing::Test {
protected:
    // Puts the object kinds into the process-wide registry before a window loads a page or
    // records() writes an entry.
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(ControlsExamplePage, Generate)
{
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_EXAMPLE");
    // An empty or unset variable skips the test, so an ordinary run leaves the committed file
    // alone.
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_EXAMPLE names the file to write";
    TDesignerWindow w({}, dir.filePath("s.ini").toStdString());
    ControlsExample::build(w.page());
    scripted.answerFile(target);
    ASSERT_TRUE(w.saveAs());
}

TEST_F(ControlsExamplePage, SavesReloadsAndRendersUnchanged)
{
    const QString example =
        qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/controls.vtn");
    TDesignerWindow first({example}, dir.filePath("s.ini").toStdString());
    ASSERT_EQ(first.windowTitle(), "HMI Korvo Studio - controls");
    std::vector<std::string> kinds;
    for (const TPanelObject* object : first.page()->objects())
        kinds.push_back(object->kindName());
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Input"), 4);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Slider"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Bar indicator"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Graph"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Checkbox"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Radiobutton"), 3);
    EXPECT_EQ(first.page()->commParams(0).portNumber, ControlsExample::simulatorPort);

    const QString copy = dir.filePath("copy.vtn");
    scripted.answerFile(copy);
    ASSERT_TRUE(first.saveAs());
    TDesignerWindow second({copy}, dir.filePath("s.ini").toStdString());
    // Compares byte for byte, so a field changed by saving shows up, and so does a different
    // number or order of objects.
    EXPECT_EQ(records(*second.page()), records(*first.page()));

    const TPageRenderer::Options options{QSize(640, 440), false};
    QString error;
    const QImage original = TPageRenderer::renderFile(example.toStdString(), options, &error);
    const QImage resaved = TPageRenderer::renderFile(copy.toStdString(), options, &error);
    // A failed rendering gives a null image, and two null images compare equal, so the first is
    // checked before the comparison.
    ASSERT_FALSE(original.isNull()) << error.toStdString();
    EXPECT_EQ(original, resaved);

    // The committed page is what the generator builds, but for sizes that follow the fonts.
    TDesignerWindow built({}, dir.filePath("s.ini").toStdString());
    ControlsExample::build(built.page());
    // The loop below indexes both lists with one counter, so equal lengths must be settled first.
    ASSERT_EQ(built.page()->objects().size(), first.page()->objects().size());
    for (std::size_t i = 0; i < built.page()->objects().size(); ++i)
        EXPECT_STREQ(built.page()->objects()[i]->kindName(), first.page()->objects()[i]->kindName()) << i;
}

}  // namespace
