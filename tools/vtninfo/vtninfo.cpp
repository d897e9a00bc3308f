// vtninfo PAGE.vtn          prints the page file as text
// vtninfo --resave IN OUT   loads IN and saves it as OUT (with the backup of OUT)
// vtninfo --render PAGE.vtn OUT.png [--grid] [--size WxH]
//                           draws the page as the designer shows it, into a PNG
#include "TConsoleInteraction.h"

#include "studio/designer/TPageRenderer.h"
#include "studio/designer/TStudioKinds.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vtninfo PAGE.vtn\n       vtninfo --resave IN.vtn OUT.vtn\n"
                         "       vtninfo --render PAGE.vtn OUT.png [--grid] [--size WxH]\n");
    return 2;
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

int render(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    TPageRenderer::Options options;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--grid")
            options.grid = true;
        else if (arg == "--size" && i + 1 < argc && parseSize(argv[i + 1], options.clientSize))
            ++i;
        else
            return usage();
    }
    QString error;
    if (!TPageRenderer::renderFileToPng(argv[2], argv[3], options, &error)) {
        std::fprintf(stderr, "vtninfo: %s\n", error.toLocal8Bit().constData());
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
    const bool resave = argc == 4 && std::string(argv[1]) == "--resave";
    const bool rendering = argc >= 2 && std::string(argv[1]) == "--render";
    if (argc != 2 && !resave && !rendering)
        return usage();
    // Pages are widgets, but nothing is ever shown: no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TConsoleInteraction console;
    TInteraction::install(&console);
    TInteraction::routePlatformMessageBoxes();
    TStudioKinds::registerAll();
    if (rendering)
        return render(argc, argv);

    const std::string in = resave ? argv[2] : argv[1];
    QWidget owner;
    TPanelFile file;
    std::unique_ptr<TPanelPage> page(file.load(in, &owner));
    if (!page)
        return 1;
    if (resave) {
        file.close();
        TPanelFile target;
        return target.save(*page, argv[3]) ? 0 : 1;
    }
    std::uint16_t version = 0;
    std::uint32_t flags = 0;
    readHeader(in, version, flags);
    const std::string text = TPageDump::describe(*page, version, flags);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
