#pragma once
// An object as its page file entry keeps it (kind tag and record, so every stored field and the
// name come back exactly), with its place in the page's list and in the stacking. Undo steps keep
// these for the objects a change removed, replaced or created.
#include <cstddef>
#include <cstdint>
#include <vector>

class TPanelObject;
class TPanelPage;

struct TObjectRecord {
    std::size_t index = 0;  // in the page's object list
    std::size_t rank = 0;   // in the stacking, 0 for the topmost
    std::vector<std::uint8_t> bytes;

    // The records of the objects, in list order.
    static std::vector<TObjectRecord> capture(const TPanelPage& page, const std::vector<TPanelObject*>& objects);
    // Builds the objects again at their places; the page holds exactly the others before.
    static std::vector<TPanelObject*> restore(TPanelPage& page, const std::vector<TObjectRecord>& records);
    // Destroys the objects at the records' list places.
    static void remove(TPanelPage& page, const std::vector<TObjectRecord>& records);

    bool operator==(const TObjectRecord&) const = default;
};
