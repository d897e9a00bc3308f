#pragma once
// The drawing layer under the metafile decoder: each drawing call of the decoder is painted
// with QPainter, here into a recorded picture in the decoder's device coordinates.
#include <QPainter>
#include <QRectF>

#include <vector>

class TMetafileDevice {
public:
    // Plays the metafile bytes into the painter; bounds receives the picture's extent in the
    // painter's coordinates. False when the decoder found no picture at all.
    static bool play(std::vector<unsigned char>& bytes, QPainter& painter, QRectF& bounds);
};
