#pragma once
// Draws a picture file into a rectangle. The base kind holds and draws nothing; the bitmap and
// metafile kinds load their file at the first draw and try again at every draw while loading
// fails, so a missing file never stops a page from painting.
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class QPainter;

class TImageRenderer {
public:
    // Draw options.
    static constexpr unsigned drawCenter = 0x01;
    static constexpr unsigned drawStretch = 0x10;
    static constexpr std::uint16_t streamTag = 162;

    virtual ~TImageRenderer();

    // fileName is opened as given (a relative name against the current directory).
    virtual void draw(unsigned options, const QRect& rect, const std::string& fileName,
                      QPainter& painter);
    virtual bool isLoaded() const { return false; }

    // A metafile renderer for names ending in ".wmf" (any letter case), else a bitmap renderer.
    static std::unique_ptr<TImageRenderer> forFile(const std::string& fileName);
    static bool isMetafileName(const std::string& fileName);
    // The file a stored picture name stands for: an absolute name as it is; a relative one in
    // the current directory or beside the page file (pageFolder, may be empty), whichever has
    // it, the page's folder first when pageFolderFirst is set.
    static std::string resolve(const std::string& fileName, const std::string& pageFolder,
                               bool pageFolderFirst = false);
    // The folder of a page file; empty for a page without a file.
    static std::string folderOf(const std::string& pageFileName);
};
