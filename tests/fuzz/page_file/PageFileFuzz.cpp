// Any bytes as a page file, read from memory as the studio reads a file: the reader must not
// crash, hang or read outside its buffers, and a page it accepts must save and read back.
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QWidget* owner = nullptr;
TScriptedInteraction* interaction = nullptr;

std::unique_ptr<TPanelPage> read(std::vector<std::uint8_t> bytes)
{
    TPanelStream s(std::move(bytes));
    QString refusal;
    return std::unique_ptr<TPanelPage>(TPanelFile::readPage(s, owner, refusal));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    interaction = new TScriptedInteraction;
    TStudioKinds::registerAll();
    owner = new QWidget;
    owner->resize(800, 600);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    interaction->clear();
    std::unique_ptr<TPanelPage> page = read(std::vector<std::uint8_t>(data, data + size));
    if (page) {
        TPanelStream out;
        out.writeU16(TPanelFile::fileMagic);
        out.writeU16(TPanelFile::fileVersion);
        TPanelFile::writePageRecord(out, *page);
        // An accepted page that cannot be written or read back would be lost at the next save.
        if (!out.good() || !read(out.bytes()))
            std::abort();
    }
    // What the widgets posted is delivered before they go, as the studio's event loop would;
    // left queued it would grow without end.
    QCoreApplication::sendPostedEvents();
    page.reset();
    return 0;
}
