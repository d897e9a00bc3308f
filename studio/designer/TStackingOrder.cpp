#include "studio/designer/TStackingOrder.h"

#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"

#include <algorithm>
#include <unordered_set>

std::unordered_map<const TPanelObject*, std::size_t> TStackingOrder::ranks(const TPanelPage& page)
{
    std::unordered_map<const TPanelObject*, std::size_t> out;
    const std::vector<TPanelObject*> order = page.stackingOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
        out.emplace(order[i], i);
    return out;
}

void TStackingOrder::place(TPanelPage& page, std::vector<std::pair<TPanelObject*, std::size_t>> placements)
{
    if (placements.empty())
        return;
    std::unordered_set<const TPanelObject*> placed;
    for (const auto& [object, rank] : placements)
        placed.insert(object);
    // The wanted order from the top: the others as they lie, the placed ones put in by rank.
    std::vector<TPanelObject*> wanted;
    for (TPanelObject* object : page.stackingOrder())
        if (!placed.count(object))
            wanted.push_back(object);
    std::stable_sort(placements.begin(), placements.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [object, rank] : placements)
        wanted.insert(wanted.begin() + std::ptrdiff_t(std::min(rank, wanted.size())), object);
    // From the top down each placed object goes right under the one above it, which is in its
    // final place already; the topmost goes over every object but under the page's own windows
    // (scroll bars, handles) that lie above the objects.
    std::size_t next = 0;
    for (std::size_t i = 0; i < wanted.size() && next < placements.size(); ++i) {
        if (wanted[i] != placements[next].first)
            continue;
        ++next;
        if (i > 0) {
            wanted[i]->stackUnder(wanted[i - 1]);
            continue;
        }
        if (wanted.size() < 2)
            continue;
        // children() runs from the bottom up: what lies above the highest other object.
        const QObjectList& children = page.children();
        auto topObject = children.end();
        for (auto it = children.begin(); it != children.end(); ++it)
            if (*it != wanted[0] && qobject_cast<TPanelObject*>(*it))
                topObject = it;
        if (topObject == children.end())
            continue;
        std::vector<QWidget*> above;
        for (auto it = std::next(topObject); it != children.end(); ++it)
            if (auto* widget = qobject_cast<QWidget*>(*it); widget && !qobject_cast<TPanelObject*>(widget))
                above.push_back(widget);
        wanted[0]->raise();
        for (QWidget* widget : above)
            widget->raise();
    }
}
