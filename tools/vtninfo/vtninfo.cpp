// vtninfo PAGE.vtn          prints the page file as text
// vtninfo --resave IN OUT   loads IN and saves it as OUT (with the backup of OUT)
#include "TConsoleInteraction.h"

#include "studio/document/TPageDump.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TVideoWindow.h"
#include "studio/objects/TTextObject.h"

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
    std::fprintf(stderr, "usage: vtninfo PAGE.vtn\n       vtninfo --resave IN.vtn OUT.vtn\n");
    return 2;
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
    if (argc != 2 && !resave)
        return usage();
    // Pages are widgets, but nothing is ever shown: no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TConsoleInteraction console;
    TInteraction::install(&console);
    TInteraction::routePlatformMessageBoxes();
    TTextObject::registerKinds();
    TVideoWindow::registerKind();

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
