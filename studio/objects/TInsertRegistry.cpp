/*
 * Keeps the commands in a vector searched from the front; the function-local static is built on
 * first use, so adding entries during static initialisation works in any order.
 */
#include "studio/objects/TInsertRegistry.h"

#include <utility>

TInsertRegistry& TInsertRegistry::instance()
{
    static TInsertRegistry registry;
    return registry;
}

bool TInsertRegistry::add(int command, Maker make)
{
    if (find(command))
        return false;
    entries_.push_back({command, std::move(make)});
    return true;
}

const TInsertRegistry::Entry* TInsertRegistry::find(int command) const
{
    // The pointer leads into the vector, so a later add() may invalidate it.
    for (const Entry& entry : entries_)
        if (entry.command == command)
            return &entry;
    return nullptr;
}
