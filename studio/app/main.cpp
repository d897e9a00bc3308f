#include "TStudioApplication.h"

#include "platform/ComponentSystem.h"
#include "studio/objects/TTextObject.h"

int main(int argc, char** argv)
{
    // Every kind is known to the page file before the first page is read.
    TTextObject::registerKinds();

    CoInitialize(nullptr);
    int result = 0;
    {
        TStudioApplication app(argc, argv);
        result = app.run();
    }
    CoUninitialize();
    return result;
}
