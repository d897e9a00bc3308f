/*
 * Creates the one shared clipboard on first use.
 */
#include "studio/designer/TObjectClipboard.h"

TObjectClipboard& TObjectClipboard::instance()
{
    static TObjectClipboard clipboard;
    return clipboard;
}
