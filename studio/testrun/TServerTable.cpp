/*
 * Holds one server pointer per channel without touching reference counts; a channel outside 0 to 7
 * reads as null and a write to it is ignored.
 */
#include "studio/testrun/TServerTable.h"

TServerTable& TServerTable::instance()
{
    static TServerTable table;
    return table;
}

IDatabaseServer* TServerTable::entry(int channel) const
{
    return channel >= 0 && channel < channelCount ? entries_[std::size_t(channel)] : nullptr;
}

void TServerTable::setEntry(int channel, IDatabaseServer* server)
{
    if (channel >= 0 && channel < channelCount)
        entries_[std::size_t(channel)] = server;
}

bool TServerTable::isEmpty() const
{
    for (IDatabaseServer* server : entries_)
        if (server)
            return false;
    return true;
}
