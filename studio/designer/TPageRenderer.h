#pragma once
// Draws a page as the designer shows it in designer mode, without a display: no selection
// handles, and the grid only when asked. Used for documentation, CI and reviews.
#include <QImage>
#include <QSize>
#include <QString>

#include <string>

class TPanelPage;

class TPageRenderer {
public:
    struct Options {
        QSize clientSize;    // size of the page window; empty: the page's own size
        bool grid = false;   // the default grid (16 x 16, black points)
    };

    // The page as it is, in a window of the given size.
    static QImage render(TPanelPage& page, const Options& options);
    // Loads a page file and renders it. A refused file gives a null image and the messages the
    // loader would have shown in error.
    static QImage renderFile(const std::string& fileName, const Options& options, QString* error);
    // renderFile, written as PNG; false with error set on any failure.
    static bool renderFileToPng(const std::string& fileName, const std::string& pngName,
                                const Options& options, QString* error);
};
