/*
 * Chooses the renderer for a picture by its file name and finds the file that a stored name refers
 * to. Names travel as local 8-bit strings and become QString only for the file checks.
 */
#include "studio/objects/picture/TImageRenderer.h"

#include "studio/objects/picture/TBitmapRenderer.h"
#include "studio/objects/picture/TMetafileRenderer.h"

#include <QDir>
#include <QFileInfo>

TImageRenderer::~TImageRenderer() = default;

void TImageRenderer::draw(unsigned, const QRect&, const std::string&, QPainter&) {}

bool TImageRenderer::isMetafileName(const std::string& fileName)
{
    return QString::fromLocal8Bit(fileName.c_str()).endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive);
}

std::unique_ptr<TImageRenderer> TImageRenderer::forFile(const std::string& fileName)
{
    if (isMetafileName(fileName))
        return std::make_unique<TMetafileRenderer>();
    return std::make_unique<TBitmapRenderer>();
}

std::string TImageRenderer::resolve(const std::string& fileName, const std::string& pageFolder,
                                    bool pageFolderFirst)
{
    const QString name = QString::fromLocal8Bit(fileName.c_str());
    if (name.isEmpty() || QFileInfo(name).isAbsolute() || pageFolder.empty())
        return fileName;
    // With pageFolderFirst this test is skipped, and the current directory remains the fallback
    // because the plain name is returned.
    if (!pageFolderFirst && QFileInfo::exists(name))
        return fileName;
    // "pics/a.bmp" with the folder "C:/p" gives "C:/p/pics/a.bmp". If that does not exist either,
    // the name comes back unchanged and opening it fails later.
    const QString beside = QDir(QString::fromLocal8Bit(pageFolder.c_str())).filePath(name);
    return QFileInfo::exists(beside) ? beside.toLocal8Bit().toStdString() : fileName;
}

std::string TImageRenderer::folderOf(const std::string& pageFileName)
{
    if (pageFileName.empty())
        return {};
    return QFileInfo(QString::fromLocal8Bit(pageFileName.c_str())).absolutePath().toLocal8Bit().toStdString();
}
