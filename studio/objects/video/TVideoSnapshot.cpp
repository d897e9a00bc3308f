/*
 * Records a video object's base state and file name; rebuilding starts from a 1 x 1 window, then
 * applies both.
 */
#include "studio/objects/video/TVideoSnapshot.h"

#include "studio/objects/video/TVideoWindow.h"

TVideoSnapshot::TVideoSnapshot(const TVideoWindow& video)
    : TObjectSnapshot(video), videoFile(video.videoFile())
{
}

TPanelObject* TVideoSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* video = new TVideoWindow(page, name, 0, 0, 1, 1);
    restoreBase(*video, dx, dy);
    video->setVideoFile(videoFile);
    return video;
}
