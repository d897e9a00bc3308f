#include "studio/designer/TStudioKinds.h"

#include "studio/objects/led/TLedObject.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TLedObject::registerKind();
    TVideoWindow::registerKind();
}
