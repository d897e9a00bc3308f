/*
 * Runs the registration function of each listed object class from one call; a class missing from
 * the list is not registered here.
 */
#include "studio/designer/TStudioKinds.h"

#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/frame/TFrameObject.h"
#include "studio/objects/image/TImageObject.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TVideoWindow::registerKind();
    TImageObject::registerKind();
    TFrameObject::registerKind();
    TButtonObject::registerKind();
}
