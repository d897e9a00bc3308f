// vtninfo PAGE.vtn          prints the page file as text
// vtninfo --resave IN OUT   loads IN and saves it as OUT (with the backup of OUT)
// vtninfo --render PAGE.vtn OUT.png [--grid] [--size WxH]
//                           draws the page as the designer shows it, into a PNG
#include "TConsoleInteraction.h"

#include "studio/designer/TPageRenderer.h"
#include "studio/document/TRuntimeFolder.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"

#include <QApplication>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

const char* const usageText =
    "usage: vtninfo PAGE.vtn                 print the page file as text\n"
    "       vtninfo --resave IN.vtn OUT.vtn  load IN and save it as OUT (OUT's old content\n"
    "                                        becomes its backup)\n"
    "       vtninfo --render PAGE.vtn OUT.png [--grid] [--size WxH]\n"
    "                                        draw the page as the designer shows it\n"
    "       vtninfo --help | --version\n"
    "Exit codes: 0 done, 1 the page was refused or could not be written, 2 usage error.\n";

// One line on what was wrong; the full text is --help's.
int usage(const std::string& what)
{
    std::fprintf(stderr, "vtninfo: %s (see vtninfo --help)\n", what.c_str());
    return 2;
}

// What stands in the way of reading the file, for the studio's own message, which names no cause.
std::string unreadableCause(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    return S_ISREG(st.st_mode) ? std::string() : "not a regular file";
}

// "WxH" with both parts from 1 to 10000.
bool parseSize(const std::string& text, QSize& size)
{
    int w = 0, h = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
        w < 1 || h < 1 || w > 10000 || h > 10000)
        return false;
    size = QSize(w, h);
    return true;
}

int render(int argc, char** argv, TConsoleInteraction& console)
{
    if (argc < 4)
        return usage("--render needs PAGE.vtn and OUT.png");
    TPageRenderer::Options options;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--grid")
            options.grid = true;
        else if (arg == "--size" && i + 1 < argc && parseSize(argv[i + 1], options.clientSize))
            ++i;
        else if (arg == "--size")
            return usage("--size needs WxH, each from 1 to 10000");
        else
            return usage("unexpected argument: " + arg);
    }
    console.setFile(argv[2], unreadableCause(argv[2]));
    QString error;
    if (!TPageRenderer::renderFileToPng(argv[2], argv[3], options, &error)) {
        console.report(error);
        return 1;
    }
    return 0;
}

// Version and page flags straight from the file: the loaded page keeps neither.
void readHeader(const std::string& fileName, std::uint16_t& version, std::uint32_t& flags)
{
    unsigned char b[8] = {};
    std::ifstream(fileName, std::ios::binary).read(reinterpret_cast<char*>(b), sizeof b);
    version = static_cast<std::uint16_t>(b[2] | (b[3] << 8));
    flags = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string first = argc >= 2 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("vtninfo (HMI Korvo) %s\n", HMIKORVO_VERSION);
        return 0;
    }
    const bool resave = first == "--resave";
    const bool rendering = first == "--render";
    if (argc < 2)
        return usage("no page file");
    if (resave && argc != 4)
        return usage("--resave needs IN.vtn and OUT.vtn");
    if (!resave && !rendering && (argc != 2 || first.starts_with("-")))
        return usage(first.starts_with("-") ? "unknown option: " + first : "one page file only");

    // Pages are widgets, but nothing is ever shown: no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TRuntimeFolder::ensure();
    QApplication app(argc, argv);
    TConsoleInteraction console("vtninfo");
    TInteraction::install(&console);
    TInteraction::routePlatformMessageBoxes();
    TStudioKinds::registerAll();
    if (rendering)
        return render(argc, argv, console);

    const std::string in = resave ? argv[2] : argv[1];
    if (resave) {
        // The studio follows a link to a page beside it; the tool renames no link or folder.
        struct stat st {};
        if (::lstat(argv[3], &st) == 0 && !S_ISREG(st.st_mode)) {
            console.setFile(argv[3]);
            console.report(QStringLiteral("not a regular file, nothing saved"));
            return 1;
        }
    }
    console.setFile(in, unreadableCause(in));
    QWidget owner;
    TPanelFile file;
    std::unique_ptr<TPanelPage> page(file.load(in, &owner));
    if (!page)
        return 1;
    // Whatever the page posted to itself while loading is delivered before it goes.
    const auto tearDown = [&] {
        QCoreApplication::sendPostedEvents();
        page.reset();
    };
    if (resave) {
        file.close();
        console.setFile(argv[3]);
        TPanelFile target;
        const bool saved = target.save(*page, argv[3]);
        tearDown();
        return saved ? 0 : 1;
    }
    std::uint16_t version = 0;
    std::uint32_t flags = 0;
    readHeader(in, version, flags);
    const std::string text = TPageDump::describe(*page, version, flags);
    tearDown();
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0)
        return 0;
    console.report(QStringLiteral("the text could not be written: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}
