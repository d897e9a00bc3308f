/*
 * Installs the build into a scratch folder and builds the Debian package from it, then checks both
 * as a user's machine would meet them. Commands go through a shell helper that returns exit code
 * and output, and the checks search that output or the installed files for expected text. One list
 * of paths relative to the prefix serves both the installed tree and the package contents. The
 * tests of the installed tree share a single installation, made before the first and removed after
 * the last.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status is the command's exit code, or -1 if it could not be started or was ended by a
// signal.
struct Outcome {
    int status;
    std::string output;
};

Outcome run(const std::string& command)
{
    // The redirection is added at the end of the text, so in "cd x && tool" it applies to the tool
    // and not to cd.
    Outcome result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose(), as a command with much output would otherwise block on a
    // full pipe.
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string slurp(const fs::path& file)
{
    // A missing file gives an empty string, so a search for expected text in it fails.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files a user's machine needs, relative to the prefix.
const std::vector<std::string> installedFiles = {
    "bin/HMIKorvoStudio",
    "bin/HMIKorvoPanel",
    "bin/vtninfo",
    "bin/plcpoll",
    "bin/plcsim",
    "bin/scriptc",
    "bin/regsvr",
    "lib/hmikorvo/libHMIKorvoPlcVar.so",
    "lib/hmikorvo/libHMIKorvoPlatform.so",
    "share/applications/hmikorvo-studio.desktop",
    "share/applications/hmikorvo-panel.desktop",
    "share/mime/packages/hmikorvo.xml",
    "share/icons/hicolor/scalable/apps/hmikorvo-studio.svg",
    "share/icons/hicolor/scalable/mimetypes/application-x-hmikorvo-page.svg",
    "share/doc/hmikorvo/hmi_korvo_manual.html",
    "share/doc/hmikorvo/copyright",
    "share/doc/hmikorvo/changelog.gz",
    "share/man/man1/HMIKorvoStudio.1.gz",
    "share/man/man1/vtninfo.1.gz",
    "share/man/man1/plcpoll.1.gz",
    "share/man/man1/plcsim.1.gz",
    "share/man/man1/scriptc.1.gz",
    "share/man/man1/regsvr.1.gz",
    "share/man/man1/HMIKorvoPanel.1.gz",
};

// The scratch folder is static because the suite-wide setup fills it before any test object
// exists.
class Installed : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp() writes the final name over the six X characters, so this has to be a writable
        // array.
        char folder[] = "/tmp/korvo-installXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        scratch_ = folder;
        const Outcome install = run(std::string("\"") + KORVO_CMAKE + "\" --install \"" KORVO_BUILD_DIR "\" --prefix \"" +
                                (scratch_ / "usr").string() + "\"");
        ASSERT_EQ(install.status, 0) << install.output;
    }
    static void TearDownTestSuite() { fs::remove_all(scratch_); }

    static fs::path prefix() { return scratch_ / "usr"; }
    static inline fs::path scratch_;
};

TEST_F(Installed, TreeHoldsProgramsModuleDesktopFilesGuideAndManualPages)
{
    for (const std::string& file : installedFiles)
        EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
    // The user's tree is for running the programs, so no headers may be installed.
    EXPECT_FALSE(fs::exists(prefix() / "include"));

    const std::string desktop = slurp(prefix() / "share/applications/hmikorvo-studio.desktop");
    EXPECT_NE(desktop.find("MimeType=application/x-hmikorvo-page;"), std::string::npos);
    EXPECT_NE(desktop.find("Exec=HMIKorvoStudio %f"), std::string::npos);
    // The validator is used where it is present; the text checks above run everywhere.
    if (run("command -v desktop-file-validate").status == 0) {
        const Outcome valid = run("desktop-file-validate \"" + (prefix() / "share/applications/hmikorvo-studio.desktop").string() + "\"");
        EXPECT_EQ(valid.status, 0) << valid.output;
    }
    const std::string mime = slurp(prefix() / "share/mime/packages/hmikorvo.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.vtn\"/>"), std::string::npos);
    EXPECT_NE(mime.find("application-x-hmikorvo-page"), std::string::npos);
}

TEST_F(Installed, ProgramsFindTheirLibrariesAndRegisterTheInstalledModule)
{
    const fs::path registry = scratch_ / "registry";
    // Without LD_LIBRARY_PATH the programs must find their libraries by themselves, and the
    // separate registry folder keeps the user's own registration untouched.
    const std::string env = "env -u LD_LIBRARY_PATH HMIKORVO_REGISTRY_DIR=\"" + registry.string() + "\" ";
    const Outcome version = run(env + "\"" + (prefix() / "bin/regsvr").string() + "\" --version");
    EXPECT_EQ(version.status, 0) << version.output;
    const fs::path module = prefix() / "lib/hmikorvo/libHMIKorvoPlcVar.so";
    const Outcome registered = run(env + "\"" + (prefix() / "bin/regsvr").string() + "\" -i:user \"" + module.string() + "\"");
    ASSERT_EQ(registered.status, 0) << registered.output;
    // The path is resolved first, because a link in the temporary folder's path would make the
    // plain text differ from the registered one.
    EXPECT_NE(slurp(registry / "user.hive").find(fs::canonical(module).string()), std::string::npos);
    // ldd prints "not found" beside each library it cannot locate.
    const Outcome ldd = run("ldd \"" + (prefix() / "bin/HMIKorvoStudio").string() + "\"");
    EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << ldd.output;
}

TEST(DebianPackage, HoldsTheTreeUnderUsrAndRegistersTheModuleOnInstall)
{
    char folder[] = "/tmp/korvo-debXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path out = folder;
    // cpack reads its configuration from the current folder, hence the cd, while -B sends the
    // package and its work files to the scratch folder.
    const Outcome pack = run(std::string("cd \"" KORVO_BUILD_DIR "\" && \"") + KORVO_CPACK + "\" -G DEB -B \"" +
                         out.string() + "\"");
    ASSERT_EQ(pack.status, 0) << pack.output;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << pack.output;

    const Outcome contents = run("dpkg-deb --contents \"" + deb.string() + "\"");
    ASSERT_EQ(contents.status, 0) << contents.output;
    // The package lists "bin/plcpoll" as "./usr/bin/plcpoll", so the prefix is put before each
    // entry.
    for (const std::string& file : installedFiles)
        EXPECT_NE(contents.output.find("./usr/" + file), std::string::npos) << file;

    // Given a script's name, dpkg-deb prints that script, so registration on install is checked
    // without installing anything.
    const Outcome control = run("dpkg-deb --info \"" + deb.string() + "\" postinst");
    ASSERT_EQ(control.status, 0) << control.output;
    EXPECT_NE(control.output.find("/usr/bin/regsvr /usr/lib/hmikorvo/libHMIKorvoPlcVar.so"), std::string::npos)
        << control.output;
    // Removal has to undo the registration while regsvr is still there, which is why it belongs in
    // prerm.
    const Outcome prerm = run("dpkg-deb --info \"" + deb.string() + "\" prerm");
    EXPECT_NE(prerm.output.find("regsvr -u"), std::string::npos) << prerm.output;
    const Outcome depends = run("dpkg-deb --field \"" + deb.string() + "\" Depends");
    EXPECT_NE(depends.output.find("libqt6widgets6"), std::string::npos) << depends.output;
    // Without xdg-open, Help cannot open the manual.
    const Outcome recommends = run("dpkg-deb --field \"" + deb.string() + "\" Recommends");
    EXPECT_NE(recommends.output.find("xdg-utils"), std::string::npos) << recommends.output;

    if (run("command -v lintian").status == 0) {
        // Shown for the record; the package is for the project's own machines, not the archive.
        const Outcome lint = run("lintian --no-tag-display-limit \"" + deb.string() + "\"");
        std::printf("%s", lint.output.c_str());
    }
    fs::remove_all(out);
}

}  // namespace
