#include "studio/designer/TStudioKinds.h"

#include "studio/document/TVideoWindow.h"
#include "studio/objects/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TVideoWindow::registerKind();
}
