/*
 * Copies an object's base state into plain fields and later writes it onto a freshly built object.
 */
#include "studio/objects/TObjectSnapshot.h"

#include "studio/objects/TPanelObject.h"

TObjectSnapshot::TObjectSnapshot(const TPanelObject& object)
    : name(object.name()),
      visible(object.isVisibleFlag()),
      window(object.windowAttributes()),
      script(object.script()),
      locked(object.isLocked()),
      channel(object.channel()),
      deviceIdOverride(object.deviceIdOverride()),
      kindByte(object.kindByte())
{
    // The rectangle in the window record does not follow moves, so the current one replaces it.
    const QRect rect = object.pageRect();
    window.x = rect.x();
    window.y = rect.y();
    window.width = rect.width();
    window.height = rect.height();
}

TObjectSnapshot::~TObjectSnapshot() = default;

void TObjectSnapshot::restoreBase(TPanelObject& object, int dx, int dy) const
{
    object.setWindowAttributes(window);
    object.setScript(script);
    object.setVisibleFlag(visible);
    object.setLocked(locked);
    object.setChannel(channel);
    object.setKindByte(kindByte);
    // Has to come after setScript, which recomputes the override from the script and would replace
    // the recorded one.
    object.setDeviceIdOverride(deviceIdOverride);
    object.setPageRect(QRect(window.x + dx, window.y + dy, window.width, window.height));
}
