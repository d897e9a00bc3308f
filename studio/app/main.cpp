#include "TStudioApplication.h"

#include "platform/ComponentSystem.h"
#include "studio/document/TRuntimeFolder.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TInteraction.h"

int main(int argc, char** argv)
{
    TRuntimeFolder::ensure();
    // Every kind is known to the page file before the first page is read.
    TStudioKinds::registerAll();

    CoInitialize(nullptr);
    int result = 0;
    {
        TStudioApplication app(argc, argv);
        TInteraction::routePlatformMessageBoxes();
        result = app.run();
    }
    CoUninitialize();
    return result;
}
