/*
 * Checks that the MIME entry for HMIKorvo pages lets the desktop tools recognise a page by its
 * name and by its content. For each test the fixture builds a throwaway data tree under /tmp and
 * compiles the entry there with update-mime-database. The query then runs xdg-mime in an
 * environment that points at this tree, so it depends on SetUp having filled root first. TearDown
 * removes the tree again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives stdout and stderr as one text. The exit status is dropped, so callers judge by the text or
// by the files the command leaves; a popen that fails gives an empty text.
std::string output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
            text += buffer.data();
        pclose(pipe);
    }
    return text;
}

class MimeType : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/korvo-mime-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        fs::create_directories(root / "share/mime/packages");
        fs::create_directories(root / "home");
        fs::copy_file(KORVO_MIME_ENTRY, root / "share/mime/packages/hmikorvo.xml");
        const std::string built = output("update-mime-database " + (root / "share/mime").string());
        // The magic file appears only once the database is built, so it stands in for the exit
        // status that output drops.
        ASSERT_TRUE(fs::exists(root / "share/mime/magic")) << built;
    }
    void TearDown() override { fs::remove_all(root); }

    // What xdg-mime answers without a desktop session: no GNOME or KDE, no display, no D-Bus, so
    // it asks shared-mime-info's database (through the mimetype program).
    std::string query(const fs::path& file) const
    {
        // env -i clears the caller's variables, and the empty home keeps the user's own file
        // associations out of the answer.
        const std::string environment = "env -i PATH=/usr/bin:/bin HOME=" + (root / "home").string() +
                                        " XDG_DATA_HOME=" + (root / "home").string() +
                                        " XDG_DATA_DIRS=" + (root / "share").string();
        std::string type = output(environment + " xdg-mime query filetype '" + file.string() + "'");
        while (!type.empty() && type.back() == '\n')
            type.pop_back();
        return type;
    }

    fs::path root;
};

TEST_F(MimeType, APageIsKnownByItsNameAndByItsFirstBytes)
{
    ASSERT_EQ(std::system("command -v xdg-mime >/dev/null && command -v mimetype >/dev/null"), 0)
        << "xdg-mime and mimetype come with xdg-utils and libfile-mimeinfo-perl (scripts/packages.txt)";
    const struct {
        const char* name;
        bool page;
        const char* type;
    } cases[] = {
        {"panel.vtn", true, "application/x-hmikorvo-page"},
        // Mailed or downloaded without its extension: the magic 0x1156 still tells.
        {"panel-from-mail", true, "application/x-hmikorvo-page"},
        {"notes", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = root / c.name;
        if (c.page)
            fs::copy_file(KORVO_EXAMPLE_PAGE, file);
        else
            std::ofstream(file) << "a text about a page, not a page\n";
        const std::string type = query(file);
        // A null type means that another answer is fine as long as it is not the page type.
        if (c.type)
            EXPECT_EQ(type, c.type);
        else
            EXPECT_NE(type, "application/x-hmikorvo-page");
    }
}

}  // namespace
