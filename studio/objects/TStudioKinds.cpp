#include "studio/objects/TStudioKinds.h"

#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/frame/TFrameObject.h"
#include "studio/objects/image/TImageObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/slider/TSliderObject.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

void TStudioKinds::registerAll()
{
    TTextObject::registerKinds();
    TLedObject::registerKind();
    TVideoWindow::registerKind();
    TBarIndicator::registerKind();
    TButtonObject::registerKind();
    TCheckBoxObject::registerKind();
    TFrameObject::registerKind();
    TImageObject::registerKind();
    TInputField::registerKind();
    TLineChart::registerKind();
    TNumericVariable::registerKind();
    TRadioButtonObject::registerKind();
    TSliderObject::registerKind();
}
