#include "page/PageReader.h"

#include "page/PageVariables.h"
#include "studio/document/TRuntimeFolder.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <sys/stat.h>

namespace {

int argc = 1;
char name[] = "plcsim";
char* argv[] = {name, nullptr};

}  // namespace

PageReader::PageReader()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TRuntimeFolder::ensure();
    application = std::make_unique<QApplication>(argc, argv);
    TStudioKinds::registerAll();
}

PageReader::~PageReader() = default;

bool PageReader::read(const std::string& fileName, PageVariables& result, std::string& error)
{
    // The reader's messages are recorded, not shown.
    TScriptedInteraction messages;
    QWidget owner;
    TPanelFile file;
    std::unique_ptr<TPanelPage> page(file.load(fileName, &owner));
    // The studio saves the page while plcsim runs: keep no handle on it.
    file.close();
    if (!page) {
        error.clear();
        for (const TScriptedInteraction::Call& call : messages.messages())
            error += (error.empty() ? "" : " ") + call.text.simplified().toStdString();
        struct stat st {};
        if (::stat(fileName.c_str(), &st) != 0)
            error += " (no such file)";
        else if (!S_ISREG(st.st_mode))
            error += " (not a regular file)";
        return false;
    }
    result = PageVariables::derive(*page);
    // Whatever the page posted to itself while loading is delivered before it goes.
    QApplication::sendPostedEvents();
    page.reset();
    return true;
}
