#pragma once
// Reads pages through the studio's own page reader, as often as asked. It holds the
// application object that the page's objects (widgets, never shown) need, on the offscreen
// platform, so no display is needed.
#include <memory>
#include <string>

class PageVariables;
class QApplication;

class PageReader {
public:
    PageReader();
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // False with the reader's message (and the cause it does not name) when the page is refused.
    bool read(const std::string& fileName, PageVariables& result, std::string& error);

private:
    std::unique_ptr<QApplication> application;
};
