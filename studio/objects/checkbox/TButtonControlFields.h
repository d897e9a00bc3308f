#pragma once
// What the Check box and the Radio button share: the caption, the font and the variable's area
// and datablock number.
#include "studio/document/TLogFont.h"

#include <string>

struct TButtonControlFields {
    static constexpr std::size_t maxCaption = 80;

    std::string caption;
    bool ownFont = false;
    TLogFont font;
    int area = 0;
    int datablock = 0;

    bool operator==(const TButtonControlFields&) const = default;
};
