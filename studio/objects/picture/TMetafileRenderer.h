#pragma once
// A Windows metafile, placeable or plain. The file is decoded once, at the first draw, into a
// recorded picture in the metafile's own coordinates; every draw replays it into the target,
// keeping the aspect ratio of a placeable file unless told to stretch. A file with broken
// records keeps what was drawn before the first bad record.
#include "studio/objects/picture/TImageRenderer.h"

#include <QPicture>
#include <QRectF>

#include <vector>

class TMetafileRenderer : public TImageRenderer {
public:
    static constexpr std::uint16_t streamTag = 164;
    static constexpr std::uint32_t placeableKey = 0x9AC6CDD7;
    static constexpr std::size_t placeableHeaderSize = 22;
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    void draw(unsigned options, const QRect& rect, const std::string& fileName,
              QPainter& painter) override;
    bool isLoaded() const override { return loaded_; }

    // Does nothing while a picture is held, the name is empty or the file is missing.
    bool load(const std::string& fileName);
    // Micrometres from the placeable header; 0 when the file has none.
    int widthMicrometres() const { return width_; }
    int heightMicrometres() const { return height_; }
    // Where a draw of the given options and rectangle puts the picture.
    QRect targetRect(unsigned options, const QRect& rect) const;

    // Decodes metafile bytes; false when nothing could be read. Exposed for the fuzz target.
    bool loadBytes(std::vector<unsigned char> bytes);

private:
    // Plays the header and the first count records; false when the decoder refuses them.
    bool playRecords(const std::vector<unsigned char>& bytes, std::size_t headerEnd,
                     const std::vector<std::size_t>& recordEnds, std::size_t count);

    QPicture picture_;
    QRectF bounds_;
    bool loaded_ = false;
    int width_ = 0;
    int height_ = 0;
};
