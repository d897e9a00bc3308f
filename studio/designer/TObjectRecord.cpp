/*
 * Turns page objects into byte records and back, so that undo steps can outlive the objects
 * themselves. capture writes them with their list place and stacking rank, remove deletes whatever
 * stands at those places, and restore reads the bytes into new objects. Pointers from before a
 * remove are therefore invalid after a restore.
 */
#include "studio/designer/TObjectRecord.h"

#include "studio/designer/TStackingOrder.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TPanelObject.h"

#include <unordered_map>

std::vector<TObjectRecord> TObjectRecord::capture(const TPanelPage& page, const std::vector<TPanelObject*>& objects)
{
    // Used as a set. The page's list is walked instead of the argument, which gives list order for
    // any order asked and skips objects not on the page.
    std::unordered_map<const TPanelObject*, std::size_t> wanted;
    for (const TPanelObject* object : objects)
        wanted.emplace(object, 0);
    const auto ranks = TStackingOrder::ranks(page);
    std::vector<TObjectRecord> records;
    const std::vector<TPanelObject*>& list = page.objects();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!wanted.count(list[i]))
            continue;
        TPanelStream stream;
        TKindRegistry::instance().writeEntry(stream, list[i]);
        const auto rank = ranks.find(list[i]);
        records.push_back({i, rank == ranks.end() ? 0 : rank->second, stream.bytes()});
    }
    return records;
}

std::vector<TPanelObject*> TObjectRecord::restore(TPanelPage& page, const std::vector<TObjectRecord>& records)
{
    // Records are in list order, so each goes to its place with the earlier ones already there.
    std::vector<TPanelObject*> objects;
    std::vector<std::pair<TPanelObject*, std::size_t>> placements;
    for (const TObjectRecord& record : records) {
        TPanelStream stream(record.bytes);
        TPanelObject* object = TKindRegistry::instance().readEntry(stream, &page);
        if (!object)
            continue;
        page.moveObjectInList(object, record.index);
        objects.push_back(object);
        placements.emplace_back(object, record.rank);
    }
    // The stacking is set once all the objects exist, since a rank counts the others too.
    TStackingOrder::place(page, std::move(placements));
    return objects;
}

void TObjectRecord::remove(TPanelPage& page, const std::vector<TObjectRecord>& records)
{
    // The pointers are gathered before the first delete, because the indices hold for the full
    // list: with 1 and 3 doomed, deleting 1 first would shift the other to 2.
    std::vector<TPanelObject*> doomed;
    for (const TObjectRecord& record : records)
        if (record.index < page.objects().size())
            doomed.push_back(page.objects()[record.index]);
    for (TPanelObject* object : doomed)
        delete object;
}
