#pragma once
// The Insert commands: each kind that can be inserted adds its command number and a maker of a
// new object (default name and size, top-left corner at the given page point) at program start.
// The editor looks the pending command up when the author clicks on the page.
#include <QPoint>

#include <functional>
#include <vector>

class TPanelObject;
class TPanelPage;

class TInsertRegistry {
public:
    using Maker = std::function<TPanelObject*(TPanelPage* page, QPoint topLeft)>;

    struct Entry {
        int command;
        Maker make;
    };

    static TInsertRegistry& instance();

    // A second entry for the same command is refused (returns false): the first one stays.
    bool add(int command, Maker make);
    const Entry* find(int command) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};
