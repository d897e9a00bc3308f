/*
 * Stores a video file name beside the common object state and carries it through loading, saving,
 * page dumps and copying. clone() goes through makeSnapshot(), so a field added here must also be
 * recorded there to survive a copy.
 */
#include "studio/objects/video/TVideoWindow.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/video/TVideoSnapshot.h"

#include <QPainter>

TVideoWindow::TVideoWindow(TPanelPage* page, const std::string& name, int x, int y, int width,
                           int height)
    : TPanelObject(page, name, x, y, width, height)
{
}

// The base part is read first, in the order in which writeRecord() writes it; changing one side
// alone would misread the record.
TVideoWindow::TVideoWindow(TPanelStream& stream, TPanelPage* page)
    : TPanelObject(stream, page), videoFile_(stream.readFixedText(fileNameSize))
{
}

void TVideoWindow::registerKind()
{
    TKindRegistry::instance().add<TVideoWindow>(kindTag, [](const TPanelObject& o, TKindRegistry::Fields& f) {
        f.emplace_back("video file", TPageDump::quote(static_cast<const TVideoWindow&>(o).videoFile()));
    });
}

void TVideoWindow::setVideoFile(const std::string& fileName)
{
    // Keeps at most 256 characters, one fewer than the record's field size of 257: a name of 300
    // loses its last 44.
    videoFile_ = fileName.substr(0, fileNameSize - 1);
    update();
}

TPanelObject* TVideoWindow::clone(int dx, int dy, TPanelPage* page) const
{
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TVideoWindow::makeSnapshot() const
{
    return std::make_unique<TVideoSnapshot>(*this);
}

void TVideoWindow::writeRecord(TPanelStream& stream) const
{
    TPanelObject::writeRecord(stream);
    stream.writeFixedText(videoFile_, fileNameSize);
}

void TVideoWindow::paintObject(QPainter& painter)
{
    painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromLatin1(videoFile_.c_str()));
}
