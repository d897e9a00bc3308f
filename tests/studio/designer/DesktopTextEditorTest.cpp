/*
 * Builds a small desktop from mimeapps.list and .desktop files and checks which program
 * TDesktopTextEditor finds for plain text and how it asks to start it. The fixture turns the four
 * XDG variables to a temporary folder before each test and sets the saved values again afterwards.
 * Start requests and messages end up in the scripted interaction, where the tests read them.
 */
#include "studio/designer/TDesktopTextEditor.h"
#include "studio/document/TScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on without the file.
void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Points the XDG folders at a temporary desktop for the test's lifetime.
class Desktop : public testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable is saved as an empty value and comes back empty, which the XDG rules
        // treat like unset.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            saved.emplace_back(v, qgetenv(v));
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", dir.filePath("etc").toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dir.filePath("share").toLocal8Bit());
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            qputenv(name, value);
    }
    QTemporaryDir dir;
    std::vector<std::pair<const char*, QByteArray>> saved;
    TScriptedInteraction scripted;
};

TEST_F(Desktop, StartsTheDefaultPlainTextApplication)
{
    // The added association and the text/html default are decoys; of the two text/plain defaults
    // the first must win.
    write(dir.filePath("config/mimeapps.list"),
          "[Added Associations]\ntext/plain=other.desktop;\n[Default Applications]\n"
          "text/html=web.desktop\ntext/plain=my-editor.desktop;second.desktop;\n");
    // The quotes keep the path with its space in one piece, %F must not become an argument, and
    // the Exec of the action group must be ignored.
    write(dir.filePath("share/applications/my-editor.desktop"),
          "[Desktop Entry]\nName=Editor\nExec=\"/opt/my editor/bin/edit\" --new-window %F\n"
          "[Desktop Action x]\nExec=wrong\n");
    const auto command = TDesktopTextEditor::find();
    EXPECT_EQ(command.program, "/opt/my editor/bin/edit");
    EXPECT_EQ(command.arguments, QStringList{"--new-window"});
    scripted.answerOpen(true);
    TDesktopTextEditor::start(nullptr);
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].kind, TScriptedInteraction::Kind::startProgram);
    EXPECT_EQ(scripted.calls()[0].text, "/opt/my editor/bin/edit");
}

TEST_F(Desktop, NoEditorGivesAClearMessage)
{
    TDesktopTextEditor::start(nullptr);
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_TRUE(scripted.messages()[0].text.contains("text/plain"));
    // A default that names a missing desktop file is no editor either.
    write(dir.filePath("config/mimeapps.list"), "[Default Applications]\ntext/plain=gone.desktop\n");
    EXPECT_TRUE(TDesktopTextEditor::find().program.isEmpty());
}

}  // namespace
