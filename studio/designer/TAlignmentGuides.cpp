/*
 * Turns page and object rectangles into two flat lists of line positions, then searches one list
 * for the line closest to any value offered. Only collect changes the lists, so a match reflects
 * the page as it was at that call, and before the first call nothing matches.
 */
#include "studio/designer/TAlignmentGuides.h"

#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

void TAlignmentGuides::collect(const TPanelPage& page, const std::vector<TPanelObject*>& moving)
{
    xs_ = {0, page.pageWidth() / 2, page.pageWidth()};
    ys_ = {0, page.pageHeight() / 2, page.pageHeight()};
    const std::unordered_set<const TPanelObject*> skipped(moving.begin(), moving.end());
    for (const TPanelObject* object : page.objects()) {
        if (skipped.count(object))
            continue;
        const QRect r = object->pageRect();
        // QRect::right() is one less than x + width, hence the sum: x 10 and width 21 give 10, 20
        // and 31.
        xs_.insert(xs_.end(), {r.x(), r.x() + r.width() / 2, r.x() + r.width()});
        ys_.insert(ys_.end(), {r.y(), r.y() + r.height() / 2, r.y() + r.height()});
    }
}

TAlignmentGuides::Match TAlignmentGuides::matchX(std::initializer_list<int> values, int threshold) const
{
    return nearest(xs_, values, threshold);
}

TAlignmentGuides::Match TAlignmentGuides::matchY(std::initializer_list<int> values, int threshold) const
{
    return nearest(ys_, values, threshold);
}

TAlignmentGuides::Match TAlignmentGuides::nearest(const std::vector<int>& lines, std::initializer_list<int> values,
                                                  int threshold)
{
    Match best;
    // One above the threshold, so that the strict comparison still accepts a distance equal to it.
    int distance = threshold + 1;
    for (const int value : values)
        for (const int line : lines)
            if (std::abs(line - value) < distance) {
                distance = std::abs(line - value);
                best = {line - value, line};
            }
    return best;
}
