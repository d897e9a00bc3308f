/*
 * Records an image's base state, file name and two switches, and rebuilds it without a name.
 */
#include "studio/objects/image/TImageSnapshot.h"

#include "studio/objects/image/TImageObject.h"

TImageSnapshot::TImageSnapshot(const TImageObject& image)
    : TObjectSnapshot(image), fileName(image.fileName()), fit(image.fitToFrame()), showFrame(image.showFrame())
{
}

TPanelObject* TImageSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* image = new TImageObject(page);
    restoreBase(*image, dx, dy);
    image->setName({});
    image->fileName_ = fileName;
    image->fit_ = fit;
    image->showFrame_ = showFrame;
    // The fields above are set directly, bypassing setFileName, so the renderer has to be made
    // here.
    image->makeRenderer();
    return image;
}
