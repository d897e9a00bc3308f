#include "studio/designer/TStudioKinds.h"

#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TVideoWindow::registerKind();
    TNumericVariable::registerKind();
}
