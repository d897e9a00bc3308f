#pragma once
// The component servers of a test run, one entry per channel 0 to 7. One table for the whole
// program: it outlives a page, so a server that still holds references after a stop keeps its
// entry and is not created again at the next start.
#include <array>

struct IDatabaseServer;

class TServerTable {
public:
    static constexpr int channelCount = 8;

    static TServerTable& instance();

    IDatabaseServer* entry(int channel) const;
    void setEntry(int channel, IDatabaseServer* server);
    bool isEmpty() const;

private:
    std::array<IDatabaseServer*, channelCount> entries_{};
};
