#pragma once
// Converts between the stored font description and Qt fonts. A negative height is a pixel
// height, a positive one a cell height (taken here as pixels as well).
#include "studio/document/TLogFont.h"

#include <QFont>

class TFontMapping {
public:
    static QFont toQFont(const TLogFont& font);
    // Keeps the fields of base that Qt does not know (precisions, quality, pitch, angles).
    static TLogFont fromQFont(const QFont& font, const TLogFont& base = {});
};
