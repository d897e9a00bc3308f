/*
 * Records a Frame's base state and stored bytes; createObject starts from a 1 x 1 placeholder,
 * restores the base, then clears the name.
 */
#include "studio/objects/frame/TFrameSnapshot.h"

TFrameSnapshot::TFrameSnapshot(const TFrameObject& frame)
    : TObjectSnapshot(frame), reserved(frame.reserved()), settings(frame.settings())
{
}

TPanelObject* TFrameSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* frame = new TFrameObject(page, 0, 0, 1, 1);
    restoreBase(*frame, dx, dy);
    frame->setName({});
    frame->setStoredBlock(reserved, settings);
    return frame;
}
