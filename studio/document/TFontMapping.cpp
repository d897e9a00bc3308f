/*
 * Translates font descriptions to Qt fonts and back, field by field, with heights treated as
 * pixels.
 */
#include "studio/document/TFontMapping.h"

#include <algorithm>
#include <cstdlib>

QFont TFontMapping::toQFont(const TLogFont& f)
{
    QFont font(QString::fromLatin1(f.faceName.c_str()));
    // Height 0 leaves Qt's default size; -16 and 16 both give 16 pixels.
    if (f.height != 0)
        font.setPixelSize(std::abs(f.height));
    // Weight 0 means "default", which is normal.
    if (f.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    return font;
}

TLogFont TFontMapping::fromQFont(const QFont& font, const TLogFont& base)
{
    TLogFont f = base;
    f.faceName = font.family().toLatin1().left(31).toStdString();
    // A font sized in points has no pixel size, so it is converted at 96 dots per inch: 12 points
    // are stored as -16. Without either size, base's height stays.
    if (font.pixelSize() > 0)
        f.height = -font.pixelSize();
    else if (font.pointSizeF() > 0)
        f.height = -static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    f.weight = font.weight();
    f.italic = font.italic() ? 1 : 0;
    f.underline = font.underline() ? 1 : 0;
    f.strikeOut = font.strikeOut() ? 1 : 0;
    return f;
}
