#pragma once
// The stacking of a page's objects by rank, 0 for the topmost: read for undo steps, and restored
// by moving only the objects that must move, the others keeping their order.
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class TPanelObject;
class TPanelPage;

class TStackingOrder {
public:
    static std::unordered_map<const TPanelObject*, std::size_t> ranks(const TPanelPage& page);
    // Puts each object at its rank of the resulting order; objects not named keep their
    // order around them. Ranks past the end put an object at the bottom.
    static void place(TPanelPage& page, std::vector<std::pair<TPanelObject*, std::size_t>> placements);
};
