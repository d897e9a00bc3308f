#include "studio/designer/TStudioKinds.h"

#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TLedObject::registerKind();
    TVideoWindow::registerKind();
    TLineChart::registerKind();
    TCheckBoxObject::registerKind();
    TRadioButtonObject::registerKind();
}
