#include "studio/designer/TStudioKinds.h"

#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/slider/TSliderObject.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TVideoWindow::registerKind();
    TBarIndicator::registerKind();
    TSliderObject::registerKind();
    TInputField::registerKind();
}
